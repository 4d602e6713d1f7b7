#include "player/glass_patch.h"

#include "player/picture_node.h"
#include "ui/soft_looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace lumaflux {

GlassPatch::GlassPatch(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    watchFrames(window());
}

void GlassPatch::watchFrames(QQuickWindow* window)
{
    disconnect(m_frameConnection);
    // Every frame (before the scene is synchronised) the pane checks whether it
    // came into view or moved, which no picture change would tell it.
    if (window)
        m_frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &GlassPatch::refresh);
}

void GlassPatch::setSource(OverlayItem* source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &OverlayItem::surfacePresented, this, [this] {
            m_stale = true;
            refresh();
        });
    m_stale = true;
    emit sourceChanged();
}

void GlassPatch::setArea(QQuickItem* area)
{
    if (area == m_area)
        return;
    m_area = area;
    m_stale = true;
    emit areaChanged();
}

void GlassPatch::setBlur(qreal blur)
{
    if (blur == m_blur)
        return;
    m_blur = blur;
    m_stale = true;
    emit blurChanged();
}

void GlassPatch::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    m_stale = true;
    emit radiusChanged();
}

void GlassPatch::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchFrames(value.window);
}

// Visible and not fully faded, counting every item above it.
bool GlassPatch::seen() const
{
    if (!isVisible() || !window())
        return false;
    for (const QQuickItem* item = this; item; item = item->parentItem())
        if (item->opacity() <= 0)
            return false;
    return true;
}

void GlassPatch::followArea()
{
    if (!m_area || m_area == parentItem() || !parentItem())
        return;
    const QRectF box = m_area->mapRectToItem(parentItem(), QRectF(0, 0, m_area->width(), m_area->height()));
    setPosition(box.topLeft());
    setSize(box.size());
}

void GlassPatch::refresh()
{
    if (!m_source || !m_source->surface() || !seen())
        return;
    followArea();
    if (width() <= 0 || height() <= 0)
        return;
    const QRectF box = mapRectToItem(m_source, QRectF(0, 0, width(), height()));
    if (!m_stale && box == m_lastBox && !m_picture.isNull())
        return;
    m_stale = false;
    m_lastBox = box;
    m_picture = frostedPicture(box);
    m_pictureChanged = true;
    update();
}

QImage GlassPatch::frostedPicture(const QRectF& inSource) const
{
    const QImage& surface = *m_source->surface();
    const QRectF shown = m_source->shownRect();
    if (surface.isNull() || shown.isEmpty())
        return {};
    // Surface pixels per unit of the source item, and units of the source per
    // unit of this pane (more than 1 while the pane is scaled up).
    const double pixels = surface.width() / shown.width();
    const double scale = inSource.width() / width();
    const QRect area = QRectF((inSource.topLeft() - shown.topLeft()) * pixels, inSource.size() * pixels).toAlignedRect();
    if (area.isEmpty())
        return {};
    // Pixels beyond the picture are clear: the stage behind them is what shows.
    const QImage behind = surface.copy(area);
    QImage picture = blurredBackdrop(behind, m_blur * scale * pixels)
                         .scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (m_radius > 0) {
        // Clear what lies outside the rounded box.
        const double r = m_radius * scale * pixels;
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, area.width(), area.height()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(0, 0, area.width(), area.height()), r, r);
        QPainter cut(&picture);
        cut.setRenderHint(QPainter::Antialiasing);
        cut.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        cut.fillPath(outside.subtracted(inside), Qt::black);
    }
    return picture;
}

QSGNode* GlassPatch::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    return showPicture(window(), oldNode, m_picture, m_pictureChanged, QRectF(0, 0, width(), height()));
}

} // namespace lumaflux
