#pragma once
// What the overlay renderer needs of the media player: its clock, its state and
// its current picture. The real player is adapted to it; tests use fakes.
#include <QImage>
#include <QRect>
#include <QSize>

namespace lumaflux {

// Readiness levels of the media, in rising order.
enum class MediaReadiness { Nothing = 0, Metadata = 1, CurrentData = 2, FutureData = 3, EnoughData = 4 };

class PlaybackMedia {
public:
    virtual ~PlaybackMedia() = default;

    virtual double currentTime() const = 0; // seconds
    virtual bool paused() const = 0;        // also true once ended
    virtual bool seeking() const = 0;
    virtual bool ended() const = 0;
    virtual MediaReadiness readiness() const = 0;
    virtual double playbackRate() const = 0; // 1 = normal
    virtual double duration() const = 0;     // seconds; NaN before metadata, inf when unknown
    virtual QSize naturalSize() const = 0;   // picture size, empty before metadata
    // Draws the current picture scaled to fill rect of target.
    virtual void drawPicture(QImage& target, const QRect& rect) = 0;
};

} // namespace lumaflux
