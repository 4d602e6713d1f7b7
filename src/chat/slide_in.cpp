#include "chat/slide_in.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

// One coordinate of the curve at parameter t, with end points 0 and 1.
double bezier(double p1, double p2, double t)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double p1, double p2, double t)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

} // namespace

double cubicBezierAt(double x1, double y1, double x2, double y2, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Newton's method for the parameter whose x is the given x, with
    // bisection where the slope is too flat to trust.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1, x2, t) - x;
        if (std::abs(error) < 1e-7)
            return bezier(y1, y2, t);
        const double slope = bezierSlope(x1, x2, t);
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    double lo = 0;
    double hi = 1;
    t = x;
    for (int i = 0; i < 60 && hi - lo > 1e-9; ++i) {
        (bezier(x1, x2, t) < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bezier(y1, y2, t);
}

double slideInProgress(double elapsedMs)
{
    return cubicBezierAt(0.2, 0.9, 0.3, 1, std::clamp(elapsedMs / kSlideInMs, 0.0, 1.0));
}

} // namespace lumaflux
