#pragma once
// Caps drawing at 120 frames a second whatever the display's refresh rate.
namespace lumaflux {

inline constexpr double MAX_FPS = 120;
inline constexpr double FRAME_INTERVAL = 1000.0 / MAX_FPS;

class FrameThrottle {
public:
    // Called at every display refresh with its monotonic time in ms; true when
    // this refresh draws. A refresh up to 1 ms early still draws; after a stall
    // the schedule restarts instead of bursting to catch up.
    bool shouldDraw(double now)
    {
        if (nextFrameTime == 0)
            nextFrameTime = now;
        if (now + 1 < nextFrameTime)
            return false;
        nextFrameTime += FRAME_INTERVAL;
        if (nextFrameTime < now)
            nextFrameTime = now;
        return true;
    }

    double nextFrameTime = 0; // 0: no refresh seen yet
};

} // namespace lumaflux
