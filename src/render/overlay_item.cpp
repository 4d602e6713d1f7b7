#include "overlay_item.h"

#include "monotonic_clock.h"
#include "overlay_renderer.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

namespace lumaflux {

OverlayItem::OverlayItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void OverlayItem::setSurface(const QImage* surface)
{
    m_surface = surface;
    surfaceChanged();
}

void OverlayItem::surfaceChanged()
{
    m_dirty = true;
    update();
}

QSGNode* OverlayItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGSimpleTextureNode*>(oldNode);
    if (!m_surface || m_surface->isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_dirty = true;
    }
    if (m_dirty) {
        // The interface thread is blocked while the scene graph syncs: reading the surface is safe.
        node->setTexture(window()->createTextureFromImage(*m_surface));
        m_dirty = false;
    }
    // Aspect kept and centred: the surface is the fitted picture, or the
    // 300 x 150 surface before the first fit.
    const QSizeF image = m_surface->size();
    const double scale = std::min(width() / image.width(), height() / image.height());
    const QSizeF shown = image * scale;
    node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
    return node;
}

OverlayFrameDriver::OverlayFrameDriver(
    QQuickWindow* window, OverlayRenderer& renderer, OverlayItem* item, const MonotonicClock& clock, QObject* parent)
    : QObject(parent), m_window(window), m_renderer(renderer), m_item(item), m_clock(clock)
{
    connect(window, &QQuickWindow::afterAnimating, this, &OverlayFrameDriver::onFrame);
    if (item)
        item->setSurface(&renderer.surface());
    requestRefresh();
}

void OverlayFrameDriver::requestRefresh()
{
    if (m_window)
        m_window->update();
}

void OverlayFrameDriver::onFrame()
{
    const quint64 before = m_renderer.framesDrawn();
    m_renderer.renderLoop(m_clock.nowMs());
    // The surface may have been resized: always hand the current one over.
    if (m_item && m_renderer.framesDrawn() != before)
        m_item->setSurface(&m_renderer.surface());
}

} // namespace lumaflux
