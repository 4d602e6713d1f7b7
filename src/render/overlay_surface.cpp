#include "render/overlay_surface.h"

#include "render/frame_geometry.h"
#include "render/sprite_memory.h"

namespace lumaflux {

OverlaySurface::OverlaySurface() : m_image(300, 150, QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(Qt::transparent);
}

bool OverlaySurface::resizeCanvas(QSize stageInnerSize, QSize naturalSize)
{
    const std::optional<QRect> box = fitPictureIntoStage(stageInnerSize, naturalSize);
    if (!box)
        return false;
    m_frameBox = *box;
    int width = m_image.width();
    int height = m_image.height();
    if (width != box->width())
        width = box->width();
    if (height != box->height())
        height = box->height();
    if (width == m_image.width() && height == m_image.height())
        return false;
    // On large pages with the sprites: a storm's blending writes a few pixels on each of its rows.
    m_image = newSpriteImage(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    return true;
}

} // namespace lumaflux
