#pragma once
// The animated text effects: pure functions of a comment's elapsed display
// time, the frame's geometry and a hash of the comment's id.
#include "comments/comment.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lumaflux {

enum class TextEffect {
    None,
    Rainbow,
    Typewriter,
    Bounce,
    Rotate,
    Shake,
    Pulse,
    Wave,
    Blink,
    Glitch,
    Neon,
    ZoomIn,
    FadeIn,
    AllAround,
    AllAround360
};

// The setting's value ("none", "rainbow", ...); an unknown value is no effect.
TextEffect textEffectFromName(QStringView name);
QString textEffectName(TextEffect effect);

// 31 * h + unit over the UTF-16 code units, wrapped to a signed 32-bit value.
int32_t hashString(QStringView text);
// |h| in wider arithmetic, so that INT32_MIN gives 2147483648.
inline int64_t hashMagnitude(int32_t h)
{
    return h < 0 ? -int64_t(h) : int64_t(h);
}

// The text a comment's id is hashed as: the text itself, or the shortest
// decimal form of a numeric id.
QString idText(const CommentId& id);

double easeOutCubic(double p);
double easeInOutCubic(double t);

// Characters shown by the typewriter at this point of the display (0 for an empty body).
qsizetype typewriterLength(qsizetype bodyLength, double elapsed, double durationMs);

struct FlyInTarget {
    QRectF vBox;
    double textWidth = 0;
    int topPadding = 0;
    int assignedLane = 0;
    int laneHeight = 0;
};
// Position of the "allaround" and "allaround360" effects; replaces the base position.
QPointF allAroundPosition(const FlyInTarget& t, int32_t idHash, double elapsed, double durationMs);
QPointF allAround360Position(const FlyInTarget& t, int32_t idHash, double elapsed, double durationMs);

// Rotation in radians (clockwise on screen) of the "rotate" effect.
double rotateAngle(double elapsed);
QPointF shakeOffset(int32_t idHash, double elapsed, double scaleRatio);
double pulseScale(double elapsed);
double zoomInScale(double elapsed);
// The glitch hashes "<id text>_<step>", the step changing every 70 ms.
QString glitchKey(const QString& idText, double elapsed);
QPointF glitchOffsetFromHash(int32_t keyHash, double scaleRatio);
inline QPointF glitchOffset(const QString& idText, double elapsed, double scaleRatio)
{
    return glitchOffsetFromHash(hashString(glitchKey(idText, elapsed)), scaleRatio);
}
double blinkAlpha(double elapsed);
double fadeInAlpha(double elapsed);
double neonBlur(double elapsed, double scaleRatio);
// First-stop hue of the rainbow fill, degrees in [0, 360).
double rainbowHue(double elapsed);
double waveOffsetY(double elapsed, qsizetype charIndex, double scaleRatio);
double bounceOffsetY(double elapsed, qsizetype charIndex, double scaleRatio);

} // namespace lumaflux
