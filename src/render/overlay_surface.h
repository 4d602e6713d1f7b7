#pragma once
// The overlay surface: a premultiplied ARGB image of the fitted picture size
// on which each frame is composed, and the frame box that places it in the stage.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace lumaflux {

class OverlaySurface {
public:
    // An unfitted surface has the standard 300 x 150 size of a fresh drawing surface.
    OverlaySurface();

    // Fits the frame box into the stage for a picture of the given natural size.
    // Does nothing while either has no size. Returns true when the surface's
    // pixel size changed.
    bool resizeCanvas(QSize stageInnerSize, QSize naturalSize);

    // The rectangle the picture and the comments are drawn into: the whole surface.
    QRectF getVideoDrawBox() const { return QRectF(0, 0, m_image.width(), m_image.height()); }

    // Placement in the stage; empty until the first fit (the box fills the stage then).
    QRect frameBox() const { return m_frameBox; }
    bool fitted() const { return !m_frameBox.isNull(); }

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    QRect m_frameBox;
};

} // namespace lumaflux
