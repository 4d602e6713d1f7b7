#include "snapshot.h"

#include "frame_throttle.h"
#include "monotonic_clock.h"
#include "overlay_renderer.h"
#include "playback_media.h"
#include "text_effects.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace lumaflux {

namespace {

bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// The media as the frame loop sees it while playing: at a simulated position,
// showing the source's picture.
class ReplayMedia final : public PlaybackMedia {
public:
    explicit ReplayMedia(PictureSource& source) : m_source(source) { }
    double currentTime() const override { return position; }
    bool paused() const override { return false; }
    bool seeking() const override { return false; }
    bool ended() const override { return false; }
    MediaReadiness readiness() const override { return ready; }
    double playbackRate() const override { return 1; }
    double duration() const override { return m_source.duration(); }
    QSize naturalSize() const override { return m_source.naturalSize(); }
    void drawPicture(QImage& target, const QRect& rect) override { m_source.drawPicture(target, rect); }

    double position = 0;
    // Playing without a picture while replaying; the picture only for the last frame.
    MediaReadiness ready = MediaReadiness::FutureData;

private:
    PictureSource& m_source;
};

class ReplayClock final : public MonotonicClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

} // namespace

QString snapshotUsage()
{
    return QStringLiteral(
        "snapshot VIDEO COMMENTS.json --at SECONDS [--size WxH] [--speed X] [--outline-width N]\n"
        "         [--outline normal|glow|double|shadow] [--effect EFFECT] [--font FAMILYLIST]\n"
        "         [--color #rrggbb] [--force-color] -o FRAME.png");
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
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(u'-') || arg == u"-") {
            positional << arg;
            continue;
        }
        if (arg == u"--force-color") { // the one option without a value
            o.settings.forceColor = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = args[++i];
        double number = 0;
        if (arg == u"--at") {
            if (!readNumber(value, number) || number < 0)
                return fail(QStringLiteral("--at needs a time in seconds, 0 or more"));
            o.atSeconds = number;
            haveAt = true;
        } else if (arg == u"--size") {
            static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
            const QRegularExpressionMatch m = pattern.match(value);
            const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
            const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (w < 1 || h < 1 || w > 8192 || h > 8192)
                return fail(QStringLiteral("--size needs WIDTHxHEIGHT, each 1 to 8192"));
            o.size = QSize(w, h);
        } else if (arg == u"--speed") {
            if (!readNumber(value, number) || number < 0.5 || number > 2.0)
                return fail(QStringLiteral("--speed needs a number from 0.5 to 2.0"));
            o.settings.commentSpeed = number;
        } else if (arg == u"--outline-width") {
            bool ok = false;
            const int width = value.toInt(&ok);
            if (!ok || width < 0 || width > 16)
                return fail(QStringLiteral("--outline-width needs a whole number from 0 to 16"));
            o.settings.outlineWidth = width;
        } else if (arg == u"--outline") {
            if (value != u"normal" && value != u"glow" && value != u"double" && value != u"shadow")
                return fail(QStringLiteral("--outline must be normal, glow, double or shadow"));
            o.settings.outlineStyle = outlineStyleFromName(value);
        } else if (arg == u"--effect") {
            if (textEffectName(textEffectFromName(value)) != value)
                return fail(QStringLiteral("unknown --effect %1").arg(value));
            o.settings.textEffect = textEffectFromName(value);
        } else if (arg == u"--color") {
            static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
            if (!hex.match(value).hasMatch())
                return fail(QStringLiteral("--color needs a colour as #rrggbb"));
            o.settings.defaultColor = value.toLower();
        } else if (arg == u"--font") {
            if (value.trimmed().isEmpty())
                return fail(QStringLiteral("--font needs a font-family list"));
            o.settings.font = value;
        } else if (arg == u"-o") {
            o.outputPath = value;
        } else {
            return fail(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    if (positional.size() != 2)
        return fail(QStringLiteral("snapshot needs a video and a comment file"));
    o.videoPath = positional[0];
    o.commentsPath = positional[1];
    if (!haveAt)
        return fail(QStringLiteral("--at is missing"));
    if (o.outputPath.isEmpty())
        return fail(QStringLiteral("-o FRAME.png is missing"));
    return o;
}

QImage renderSnapshot(
    PictureSource& source, CommentStore& store, const ViewerSettings& settings, double atSeconds, QSize size)
{
    ReplayMedia media(source);
    ReplayClock clock;
    OverlayRenderer renderer(store, media, clock, [&] { return settings; });
    // A single frame has time: exact sprites for every comment, no pieces.
    renderer.commentPass().painter().setBuildBudgetMs(std::numeric_limits<double>::infinity());
    const QSize natural = source.naturalSize();
    const QSize stage = !size.isEmpty() ? size : !natural.isEmpty() ? natural : QSize(1280, 720);
    renderer.overlaySurface().resizeCanvas(stage, natural.isEmpty() ? stage : natural);

    // Play from the start, frame by frame, placing comments as they come into view.
    const double atMs = atSeconds * 1000;
    renderer.setPlaceOnly(true);
    for (qint64 frame = 0; frame * FRAME_INTERVAL < atMs; ++frame) {
        clock.now = double(frame) * FRAME_INTERVAL;
        media.position = clock.now / 1000;
        renderer.renderFrame();
    }
    renderer.setPlaceOnly(false);
    media.ready = source.seek(atSeconds) ? MediaReadiness::EnoughData : MediaReadiness::Metadata;
    clock.now = atMs;
    media.position = atSeconds;
    renderer.renderFrame();
    return renderer.surface().copy();
}

} // namespace lumaflux
