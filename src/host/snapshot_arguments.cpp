/*
 * Turns the snapshot command's words into a SnapshotOptions, stopping at the first problem and
 * putting its message in error. readCommandWords separates files from options; each option is
 * offered to applyFrameOption first, and what that does not claim is matched here. A failed parse
 * returns the other fields partly filled, so ok() has to be checked before they are used.
 */
#include "host/snapshot_arguments.h"

#include "host/frame_options.h"
#include "host/option_table.h"

namespace lumaflux {

std::optional<SnapshotFormat> snapshotFormatFor(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(u".png"))
        return SnapshotFormat::Png;
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return SnapshotFormat::Jpeg;
    return std::nullopt;
}

SnapshotOptions parseSnapshotArguments(const QStringList& args)
{
    SnapshotOptions o;
    auto fail = [&](const QString& message) {
        o.error = message;
        return o;
    };
    const CommandWords words = readCommandWords(args, CommandKind::Snapshot);
    if (!words.error.isEmpty())
        return fail(words.error);
    bool haveAt = false;
    for (const auto& [name, value] : words.options) {
        QString error;
        double number = 0;
        // True means the name was claimed as a frame option, even when its value was bad, so error
        // has to be looked at separately.
        if (applyFrameOption(name, value, o.settings, o.size, error)) {
            if (!error.isEmpty())
                return fail(error);
        } else if (name == u"--at") {
            if (!readOptionNumber(value, number) || number < 0)
                return fail(QStringLiteral("--at needs a time in seconds, 0 or more"));
            o.atSeconds = number;
            // 0 is both a valid time and the field's default, so this flag, not the value, tells
            // --at 0 from a missing --at.
            haveAt = true;
        } else if (name == u"-o") {
            o.outputPath = value;
        }
    }
    if (words.files.size() != 2)
        return fail(QStringLiteral("snapshot needs a video and a comment file"));
    o.videoPath = words.files[0];
    o.commentsPath = words.files[1];
    if (!haveAt)
        return fail(QStringLiteral("--at is missing"));
    if (o.outputPath.isEmpty())
        return fail(QStringLiteral("-o FRAME.png|FRAME.jpg is missing"));
    return o;
}

QString snapshotUsage()
{
    return QStringLiteral("snapshot VIDEO COMMENTS --at SECONDS [--size WxH] [--speed X] [--outline-width N]\n"
                          "         [--outline normal|glow|double|shadow] [--effect EFFECT] [--font FAMILYLIST]\n"
                          "         [--color #rrggbb] [--force-color] -o FRAME.png|FRAME.jpg");
}

} // namespace lumaflux
