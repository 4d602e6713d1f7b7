/*
 * Computes, for a moment of a comment's display, the offset, scale, angle, alpha, hue, blur or
 * character count of each effect. No state is kept between calls, so frames can be computed in any
 * order. Effects that should differ between comments take a hash made by idText and hashString,
 * and the two fly-in effects share flyTarget and approach.
 */
#include "render/text_effects.h"

#include "comments/json_number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lumaflux {

namespace {
struct EffectName {
    TextEffect effect;
    const char16_t* name;
};
// Both lookups below scan this table. An effect without a row here could not be chosen by name and
// would be written as "none".
constexpr std::array<EffectName, 15> kEffectNames{{
    {TextEffect::None, u"none"},
    {TextEffect::Rainbow, u"rainbow"},
    {TextEffect::Typewriter, u"typewriter"},
    {TextEffect::Bounce, u"bounce"},
    {TextEffect::Rotate, u"rotate"},
    {TextEffect::Shake, u"shake"},
    {TextEffect::Pulse, u"pulse"},
    {TextEffect::Wave, u"wave"},
    {TextEffect::Blink, u"blink"},
    {TextEffect::Glitch, u"glitch"},
    {TextEffect::Neon, u"neon"},
    {TextEffect::ZoomIn, u"zoomin"},
    {TextEffect::FadeIn, u"fadein"},
    {TextEffect::AllAround, u"allaround"},
    {TextEffect::AllAround360, u"allaround360"},
}};
} // namespace

TextEffect textEffectFromName(QStringView name)
{
    for (const EffectName& e : kEffectNames)
        if (name == QStringView(e.name))
            return e.effect;
    return TextEffect::None;
}

QString textEffectName(TextEffect effect)
{
    for (const EffectName& e : kEffectNames)
        if (e.effect == effect)
            return QString::fromUtf16(e.name);
    return QStringLiteral("none");
}

int32_t hashString(QStringView text)
{
    // Unsigned, because signed overflow would be undefined; "ab" gives 31 * 97 + 98 = 3105.
    uint32_t h = 0;
    for (QChar unit : text)
        h = 31u * h + unit.unicode();
    return int32_t(h);
}

QString idText(const CommentId& id)
{
    if (id.isText())
        return id.textView().toString();
    // Infinite and NaN ids are left to toDisplayText.
    if (id.isNumber() && std::isfinite(id.toNumber()))
        return QString::fromStdString(jsNumberText(id.toNumber()));
    return id.toDisplayText();
}

// Fast at first, then slowing: half the time covers 0.875 of the way.
double easeOutCubic(double p)
{
    return 1 - std::pow(1 - p, 3);
}

// Two mirrored halves that meet at 0.5: 0.25 gives 0.0625 and 0.75 gives 0.9375.
double easeInOutCubic(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

qsizetype typewriterLength(qsizetype bodyLength, double elapsed, double durationMs)
{
    if (bodyLength == 0)
        return 0;
    // The factor 1.5 completes the text after two thirds of the duration. With 10 characters, half
    // the duration gives 7.5, so 7 are shown. The limit is checked as a double, before a large
    // value could reach the integer cast.
    const double n = std::floor((elapsed / durationMs) * double(bodyLength) * 1.5);
    if (n >= double(bodyLength))
        return bodyLength;
    return std::max<qsizetype>(1, qsizetype(n));
}

// Where a fly-in ends: centred across the box, at the top of its lane.
static QPointF flyTarget(const FlyInTarget& t)
{
    return QPointF(t.vBox.x() + (t.vBox.width() - t.textWidth) / 2,
        t.vBox.y() + t.topPadding + double(t.assignedLane) * t.laneHeight);
}

static QPointF approach(QPointF from, QPointF to, double elapsed, double approachMs)
{
    if (elapsed < approachMs) {
        const double e = easeOutCubic(elapsed / approachMs);
        return QPointF(from.x() + (to.x() - from.x()) * e, from.y() + (to.y() - from.y()) * e);
    }
    return to;
}

QPointF allAroundPosition(const FlyInTarget& t, int32_t idHash, double elapsed, double durationMs)
{
    const QPointF target = flyTarget(t);
    QPointF start;
    // The hash picks the side: left, right, above or below. The left start also subtracts the text
    // width, so that the whole text begins outside the box.
    switch (hashMagnitude(idHash) % 4) {
    case 0: start = QPointF(t.vBox.x() - t.textWidth - 100, target.y()); break;
    case 1: start = QPointF(t.vBox.x() + t.vBox.width() + 100, target.y()); break;
    case 2: start = QPointF(target.x(), t.vBox.y() - 100); break;
    default: start = QPointF(target.x(), t.vBox.y() + t.vBox.height() + 100); break;
    }
    // Takes 40% of the duration but at most 800 ms: 400 ms of a 1000 ms display, 800 ms of a 3000
    // ms one.
    return approach(start, target, elapsed, std::min(800.0, durationMs * 0.4));
}

QPointF allAround360Position(const FlyInTarget& t, int32_t idHash, double elapsed, double durationMs)
{
    const QPointF target = flyTarget(t);
    const double angle = double(hashMagnitude(idHash) % 360) * std::numbers::pi / 180;
    // The start lies on a circle around the target, at a whole degree taken from the hash. A 1920
    // by 1080 box gives a radius of 1590.
    const double radius = std::max(t.vBox.width(), t.vBox.height()) * 0.75 + 150;
    const QPointF start(target.x() + std::cos(angle) * radius, target.y() + std::sin(angle) * radius);
    return approach(start, target, elapsed, std::min(900.0, durationMs * 0.45));
}

double rotateAngle(double elapsed)
{
    constexpr double ROT_SPIN_MS = 1000;
    constexpr double ROT_CYCLE_MS = 1800;
    // One full turn in 1000 ms, then 800 ms at rest. A full turn looks the same as angle 0, so the
    // change to rest does not jump.
    const double phase = std::fmod(elapsed, ROT_CYCLE_MS);
    if (phase < ROT_SPIN_MS)
        return 2 * std::numbers::pi * easeInOutCubic(phase / ROT_SPIN_MS);
    return 0;
}

QPointF shakeOffset(int32_t idHash, double elapsed, double scaleRatio)
{
    // The hash shifts the phase, so comments do not shake in step.
    return QPointF(
        std::sin(elapsed * 0.05 + idHash) * 4 * scaleRatio, std::cos(elapsed * 0.07 + idHash) * 3 * scaleRatio);
}

double pulseScale(double elapsed)
{
    // Swings between 0.85 and 1.15, about every 754 ms.
    return 1 + std::sin(elapsed / 120) * 0.15;
}

double zoomInScale(double elapsed)
{
    return 0.4 + 0.6 * std::min(1.0, elapsed / 400);
}

QString glitchKey(const QString& idText, double elapsed)
{
    const double step = std::floor(elapsed / 70);
    return idText + u'_' + QString::fromStdString(jsNumberText(step));
}

QPointF glitchOffsetFromHash(int32_t keyHash, double scaleRatio)
{
    const int64_t j = hashMagnitude(keyHash);
    // Gives -5 to 5 across and -3 to 3 down. Dividing by 11 first makes y depend on what x left
    // over: 100 gives -4 and -1.
    return QPointF(double((j % 11) - 5) * scaleRatio, double(((j / 11) % 7) - 3) * scaleRatio);
}

double blinkAlpha(double elapsed)
{
    // 150 ms fully visible, then 150 ms faint.
    return std::fmod(std::floor(elapsed / 150), 2.0) == 0 ? 1.0 : 0.15;
}

double fadeInAlpha(double elapsed)
{
    return std::min(1.0, elapsed / 400);
}

double neonBlur(double elapsed, double scaleRatio)
{
    // Swings between 0 and 20 times the ratio, starting at 10.
    return (10 + std::sin(elapsed / 90) * 10) * scaleRatio;
}

double rainbowHue(double elapsed)
{
    const double s = std::fmod(elapsed / 3, 360.0);
    // fmod keeps the sign, so a negative time is brought back into range: -30 ms gives -10, then
    // 350.
    return s < 0 ? s + 360 : s;
}

double waveOffsetY(double elapsed, qsizetype charIndex, double scaleRatio)
{
    // Later characters are ahead in phase, so the crest travels towards the start of the text.
    return std::sin(elapsed / 120 + double(charIndex) * 0.5) * 8 * scaleRatio;
}

double bounceOffsetY(double elapsed, qsizetype charIndex, double scaleRatio)
{
    // The negated absolute value only ever lifts characters, as y grows downwards. Later ones lag,
    // so the bounce runs towards the end of the text.
    return -std::abs(std::sin(elapsed / 150 - double(charIndex) * 0.45)) * 18 * scaleRatio;
}

} // namespace lumaflux
