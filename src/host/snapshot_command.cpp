#include "host/snapshot_command.h"

#include "comments/comment_store.h"
#include "comments/download_saver.h"
#include "host/command_line.h"
#include "host/command_messages.h"
#include "host/export_command.h"
#include "host/snapshot_arguments.h"
#include "media/media_frame_reader.h"
#include "render/snapshot.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

constexpr int kJpegQuality = 92;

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

// The picture file's bytes, in the format OUT's ending names: PNG, or JPEG
// (without transparency: what the picture does not cover is black). Encoded in
// memory, so that a full disk is told by the writing alone.
QByteArray encodedPicture(const QImage& frame, const QString& outputPath, QString& error)
{
    const bool jpeg = snapshotFormatFor(outputPath) == SnapshotFormat::Jpeg;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    if (jpeg)
        writer.setQuality(kJpegQuality);
    if (!writer.write(jpeg ? frame.convertToFormat(QImage::Format_RGB32) : frame)) {
        error = writer.errorString();
        return {};
    }
    return bytes;
}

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
    if (!snapshotFormatFor(options.outputPath)) { // after the refusal above, which says more
        printError(QStringLiteral("the output name must end in .png, .jpg or .jpeg\n") + snapshotUsage());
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

    QString encodeError;
    const QByteArray picture = encodedPicture(frame, options.outputPath, encodeError);
    if (picture.isEmpty()) {
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, encodeError));
        return kExitIoError;
    }
    const SaveResult saved = writeFileAtomically(options.outputPath, picture);
    if (!saved.ok) {
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, saved.error));
        return kExitIoError;
    }
    return kExitOk;
}

} // namespace lumaflux
