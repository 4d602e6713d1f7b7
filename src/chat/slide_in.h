#pragma once
// The slide-in of new chat lines: 0.28 s along the timing curve
// cubic-bezier(0.2, 0.9, 0.3, 1), from transparent and 22 px low to in place.
namespace lumaflux {

inline constexpr double kSlideInMs = 280;
inline constexpr double kSlideInDropPx = 22;

// A style sheet's cubic-bezier timing function: the curve from (0, 0) to
// (1, 1) with control points (x1, y1) and (x2, y2), read as y at x.
double cubicBezierAt(double x1, double y1, double x2, double y2, double x);

// How far a line has slid in, 0 to 1, at elapsedMs after it was added.
double slideInProgress(double elapsedMs);

} // namespace lumaflux
