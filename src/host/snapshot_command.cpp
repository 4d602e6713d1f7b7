#include "snapshot_command.h"

#include "command_line.h"
#include "comment_store.h"
#include "download_saver.h"
#include "export_command.h"
#include "media_frame_reader.h"
#include "snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumaflux {

namespace {

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The snapshot's pictures come straight from the decoder. Past the end the
// picture is the last one: the reader is sent no further than the end, which
// it finds without decoding the whole video again.
class DecodedPictures final : public PictureSource {
public:
    explicit DecodedPictures(MediaFrameReader& reader) : m_reader(reader) { }
    QSize naturalSize() const override { return m_reader.naturalSize(); }
    double duration() const override { return m_reader.duration(); }
    bool seek(double seconds) override
    {
        const double end = m_reader.duration();
        return m_reader.seek(std::isfinite(end) ? std::min(seconds, end) : seconds);
    }
    void drawPicture(QImage& target, const QRect& rect) override { m_reader.drawPicture(target, rect); }

private:
    MediaFrameReader& m_reader;
};

} // namespace

int runSnapshotCommand(const QStringList& args)
{
    const SnapshotOptions options = parseSnapshotArguments(args);
    if (!options.ok()) {
        printError(options.error + u'\n' + snapshotUsage());
        return kExitUsage;
    }
    if (const int refused = refuseOutputOverInput(options.outputPath, {options.videoPath, options.commentsPath}))
        return refused;

    CommentStore store;
    if (const int failed = loadCommentFile(options.commentsPath, store))
        return failed;

    MediaFrameReader reader;
    if (!reader.open(options.videoPath, 0)) {
        printError(QStringLiteral("cannot open %1: %2").arg(options.videoPath, reader.errorString()));
        return kExitIoError;
    }
    DecodedPictures pictures(reader);
    const QImage frame = renderSnapshot(pictures, store, options.settings, options.atSeconds, options.size);

    const SaveResult saved = writeFileAtomically(
        options.outputPath, [&frame](QIODevice& file) { return frame.save(&file, "PNG"); });
    if (!saved.ok) {
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, saved.error));
        return kExitIoError;
    }
    return kExitOk;
}

} // namespace lumaflux
