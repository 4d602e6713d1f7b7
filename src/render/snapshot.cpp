#include "snapshot.h"

#include "frame_clock.h"
#include "text_effects.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

// How long after the video's end and the last comment's end the picture is
// known to be still.
constexpr double kSettledMarginS = 1;

// A source whose picture is always the one at a fixed moment, whatever time
// the composer asks for.
class PictureAtMoment final : public PictureSource {
public:
    PictureAtMoment(PictureSource& source, double seconds) : m_source(source), m_seconds(seconds) { }
    QSize naturalSize() const override { return m_source.naturalSize(); }
    double duration() const override { return m_source.duration(); }
    bool seek(double) override { return m_source.seek(m_seconds); }
    void drawPicture(QImage& target, const QRect& rect) override { m_source.drawPicture(target, rect); }

private:
    PictureSource& m_source;
    double m_seconds;
};

} // namespace

QString textEffectNameList()
{
    QStringList names;
    for (int effect = int(TextEffect::None); effect <= int(TextEffect::AllAround360); ++effect)
        names << textEffectName(TextEffect(effect));
    return names.join(QStringLiteral(", "));
}

bool readOptionNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString snapshotUsage()
{
    return QStringLiteral("snapshot VIDEO COMMENTS.json --at SECONDS [--size WxH] [--speed X] [--outline-width N]\n"
                          "         [--outline normal|glow|double|shadow] [--effect EFFECT] [--font FAMILYLIST]\n"
                          "         [--color #rrggbb] [--force-color] -o FRAME.png|FRAME.jpg");
}

bool applyFrameOption(const QString& name, const QString& value, ViewerSettings& settings, QSize& size, QString& error)
{
    auto failOption = [&](const QString& message) {
        error = message;
        return true;
    };
    double number = 0;
    if (name == u"--size") {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const QRegularExpressionMatch m = pattern.match(value);
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (w < 1 || h < 1 || w > 8192 || h > 8192)
            return failOption(QStringLiteral("--size needs WIDTHxHEIGHT, each 1 to 8192"));
        size = QSize(w, h);
    } else if (name == u"--speed") {
        if (!readOptionNumber(value, number) || number < 0.5 || number > 2.0)
            return failOption(QStringLiteral("--speed needs a number from 0.5 to 2.0"));
        settings.commentSpeed = number;
    } else if (name == u"--outline-width") {
        bool ok = false;
        const int width = value.toInt(&ok);
        if (!ok || width < 0 || width > 16)
            return failOption(QStringLiteral("--outline-width needs a whole number from 0 to 16"));
        settings.outlineWidth = width;
    } else if (name == u"--outline") {
        if (value != u"normal" && value != u"glow" && value != u"double" && value != u"shadow")
            return failOption(QStringLiteral("--outline must be normal, glow, double or shadow"));
        settings.outlineStyle = outlineStyleFromName(value);
    } else if (name == u"--effect") {
        if (textEffectName(textEffectFromName(value)) != value)
            return failOption(QStringLiteral("unknown --effect %1 (the effects: %2)").arg(value, textEffectNameList()));
        settings.textEffect = textEffectFromName(value);
    } else if (name == u"--color") {
        static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        if (!hex.match(value).hasMatch())
            return failOption(QStringLiteral("--color needs a colour as #rrggbb"));
        settings.defaultColor = value.toLower();
    } else if (name == u"--font") {
        if (value.trimmed().isEmpty())
            return failOption(QStringLiteral("--font needs a font-family list"));
        settings.font = value;
    } else {
        return false;
    }
    return true;
}

QString walkFrameArguments(const QStringList& args, ViewerSettings& settings, QSize& size, QStringList& positional,
    const std::function<QString(const QString& name, const QString& value)>& other)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            positional << arg;
            continue;
        }
        if (arg == u"--") { // every word after it is a file, "-name.mp4" too
            optionsEnded = true;
            continue;
        }
        if (arg == u"--force-color") { // the one option without a value
            settings.forceColor = true;
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(arg);
        const QString value = args[++i];
        QString error;
        if (!applyFrameOption(arg, value, settings, size, error))
            error = other(arg, value);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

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
    QStringList positional;
    bool haveAt = false;
    auto fail = [&](const QString& message) {
        o.error = message;
        return o;
    };
    const QString error = walkFrameArguments(
        args, o.settings, o.size, positional, [&](const QString& arg, const QString& value) -> QString {
            double number = 0;
            if (arg == u"--at") {
                if (!readOptionNumber(value, number) || number < 0)
                    return QStringLiteral("--at needs a time in seconds, 0 or more");
                o.atSeconds = number;
                haveAt = true;
            } else if (arg == u"-o") {
                o.outputPath = value;
            } else {
                return QStringLiteral("unknown option %1").arg(arg);
            }
            return {};
        });
    if (!error.isEmpty())
        return fail(error);
    if (positional.size() != 2)
        return fail(QStringLiteral("snapshot needs a video and a comment file"));
    o.videoPath = positional[0];
    o.commentsPath = positional[1];
    if (!haveAt)
        return fail(QStringLiteral("--at is missing"));
    if (o.outputPath.isEmpty())
        return fail(QStringLiteral("-o FRAME.png|FRAME.jpg is missing"));
    return o;
}

QImage renderSnapshot(
    PictureSource& source, CommentStore& store, const ViewerSettings& settings, double atSeconds, QSize size)
{
    // Once the video and every comment have ended nothing moves any more: a
    // later moment is the frame just after that, with the picture of the moment
    // asked for, and the frame loop is not replayed up to it.
    const double videoEnd = source.duration();
    const double commentsEnd = getMaxFinishTimeMs(store.comments(), speedFactorFrom(settings.commentSpeed)) / 1000;
    const double settled = std::max(std::isfinite(videoEnd) ? videoEnd : 0.0, commentsEnd) + kSettledMarginS;
    if (atSeconds <= settled) {
        FrameComposer composer(source, store, settings, size);
        return composer.composeAt(atSeconds).copy();
    }
    PictureAtMoment picture(source, atSeconds);
    FrameComposer composer(picture, store, settings, size);
    return composer.composeAt(settled).copy();
}

} // namespace lumaflux
