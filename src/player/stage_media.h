#pragma once
// What the stage's controls need of the media player. The player window adapts
// the real media player to it; tests use a fake.
namespace lumaflux {

class StageMedia {
public:
    virtual ~StageMedia() = default;
    virtual bool hasSource() const = 0;
    virtual bool paused() const = 0;
    virtual void play() = 0; // asynchronous; a failure to start is not reported here
    virtual void pause() = 0;
    virtual double currentTime() const = 0; // seconds
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0; // NaN before metadata, may be infinite
};

} // namespace lumaflux
