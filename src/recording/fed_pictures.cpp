/*
 * Serves the picture for a given time from a feed that is read forwards only. m_current is the
 * picture shown and m_next the one read ahead, kept until its time comes. alignTo may set an
 * offset, which seek then adds to the times it is asked for.
 */
#include "recording/fed_pictures.h"

#include "media/media_source.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <limits>

namespace lumaflux::recording {

// Shifts the time grid when that brings a picture closer to it. With from 10, frames of 0.04 s and
// pictures at 9.97 and 10.01, the shown picture is 0.03 late but the offset is only 0.01, so
// seek(10) then looks for 10.01.
void FedPictures::alignTo(double from, double frameSeconds)
{
    if (m_current.image.isNull() && !pull(m_current))
        return;
    double first = m_current.seconds;
    while (first < from - kTimeMargin) {
        if (!m_haveNext)
            m_haveNext = pull(m_next);
        if (!m_haveNext)
            return; // nothing from `from` on: nothing to line up with
        first = m_next.seconds;
        // The picture stays in m_next, so seek can still choose between the two.
        if (first >= from - kTimeMargin)
            break;
        m_current = std::move(m_next);
        m_haveNext = false;
    }
    if (!std::isfinite(first))
        return;
    // How long the picture shown at `from` has been shown (none: forever late).
    const bool shownAtFrom = m_current.seconds <= from + kTimeMargin && std::isfinite(m_current.seconds);
    const double lateAtFrom = shownAtFrom ? from - m_current.seconds : std::numeric_limits<double>::infinity();
    const double offset = std::remainder(first - from, frameSeconds);
    if (std::abs(offset) < lateAtFrom - kTimeMargin)
        m_offset = offset;
}

bool FedPictures::seek(double seconds)
{
    seconds += m_offset;
    if (m_current.image.isNull() && !pull(m_current))
        return false;
    for (;;) {
        if (!m_haveNext && !m_ended)
            m_haveNext = pull(m_next);
        // When the feed has ended, the last picture stays current and still counts as found.
        if (!m_haveNext || media::startsAfter(m_next.seconds, seconds))
            return true;
        m_current = std::move(m_next);
        m_haveNext = false;
    }
}

void FedPictures::drawPicture(QImage& target, const QRect& rect)
{
    const QImage& picture = m_current.image;
    if (picture.isNull())
        return;
    // Equal size and format allow a plain row copy at 4 bytes a pixel; the containment test keeps
    // it inside the target.
    if (picture.size() == rect.size() && target.format() == picture.format() && target.rect().contains(rect)) {
        const qsizetype bytes = qsizetype(rect.width()) * 4;
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(target.scanLine(rect.y() + y) + qsizetype(rect.x()) * 4, picture.constScanLine(y), bytes);
        return;
    }
    QPainter painter(&target);
    // Replaces the target's pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture);
}

bool FedPictures::pull(media::FrameFeed::Picture& picture)
{
    // Once ended, the feed is not asked again.
    if (m_ended)
        return false;
    if (!m_feed.next(picture)) {
        m_ended = true;
        return false;
    }
    return true;
}

} // namespace lumaflux::recording
