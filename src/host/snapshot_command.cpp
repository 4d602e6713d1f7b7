#include "snapshot_command.h"

#include "command_line.h"
#include "comment_store.h"
#include "export_command.h"
#include "media_frame_reader.h"
#include "snapshot.h"

#include <QSaveFile>

#include <cstdio>

namespace lumaflux {

namespace {

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The snapshot's pictures come straight from the decoder.
class DecodedPictures final : public PictureSource {
public:
    explicit DecodedPictures(MediaFrameReader& reader) : m_reader(reader) { }
    QSize naturalSize() const override { return m_reader.naturalSize(); }
    double duration() const override { return m_reader.duration(); }
    bool seek(double seconds) override { return m_reader.seek(seconds); }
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

    QSaveFile out(options.outputPath);
    if (!out.open(QIODevice::WriteOnly) || !frame.save(&out, "PNG") || !out.commit()) {
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, out.errorString()));
        return kExitIoError;
    }
    return kExitOk;
}

} // namespace lumaflux
