#include "render/overlay_item.h"

#include "render/monotonic_clock.h"
#include "render/overlay_renderer.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

// The picture as up to three bands: the middle straight from the surface's
// texture, and the top and bottom rows (where the rounded corners fall) as
// small copies with the corners cut, so the surface is never touched.
struct OverlayNode : QSGNode {
    QSGImageNode* picture = nullptr;
    QSGImageNode* top = nullptr;
    QSGImageNode* bottom = nullptr;
};

// How much of the pixel centred at (x, y) lies inside the rounded box.
double roundedBoxCoverage(double x, double y, const QRectF& box, double radius)
{
    if (x < box.left() || x > box.right() || y < box.top() || y > box.bottom())
        return 0;
    const double cx = std::clamp(x, box.left() + radius, box.right() - radius);
    const double cy = std::clamp(y, box.top() + radius, box.bottom() - radius);
    const double distance = std::hypot(x - cx, y - cy);
    return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

// Rows [first, first + count) of the surface with everything outside the
// rounded box (given in surface pixels) cleared, edges anti-aliased.
QImage cornerBand(const QImage& surface, int first, int count, const QRectF& box, double radius)
{
    QImage band = surface.copy(0, first, surface.width(), count).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = band.width();
    // Between the corners a row is either wholly inside or wholly outside.
    const int straightFrom = std::clamp(int(std::ceil(box.left() + radius)), 0, width);
    const int straightTo = std::clamp(int(std::floor(box.right() - radius)), straightFrom, width);
    for (int y = 0; y < band.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(band.scanLine(y));
        const double centreY = first + y + 0.5;
        const auto cut = [&](int x) {
            const double cover = roundedBoxCoverage(x + 0.5, centreY, box, radius);
            if (cover >= 1)
                return;
            const QRgb p = row[x];
            row[x] = qRgba(int(qRed(p) * cover + 0.5), int(qGreen(p) * cover + 0.5), int(qBlue(p) * cover + 0.5),
                int(qAlpha(p) * cover + 0.5));
        };
        if (centreY < box.top() || centreY > box.bottom()) {
            std::fill(row, row + width, 0);
            continue;
        }
        for (int x = 0; x < straightFrom; ++x)
            cut(x);
        for (int x = straightTo; x < width; ++x)
            cut(x);
    }
    return band;
}

QSGImageNode* newImageNode(QQuickWindow* window)
{
    QSGImageNode* node = window->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

void showBand(QSGImageNode*& node, OverlayNode* root, QQuickWindow* window, const QImage& band, const QRectF& rect)
{
    if (band.isNull()) {
        if (node) {
            root->removeChildNode(node);
            delete node;
            node = nullptr;
        }
        return;
    }
    const bool added = !node;
    if (added)
        node = newImageNode(window);
    node->setTexture(window->createTextureFromImage(band));
    node->setRect(rect);
    // Joined to the tree only when complete: the software renderer reads a node's
    // texture as soon as it is added.
    if (added)
        root->appendChildNode(node);
}

} // namespace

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
    emit surfacePresented();
}

void OverlayItem::setClipBox(const QRectF& box)
{
    if (box == m_clipBox)
        return;
    m_clipBox = box;
    emit clipChanged();
    m_dirty = true;
    update();
}

void OverlayItem::setClipRadius(qreal radius)
{
    if (radius == m_clipRadius)
        return;
    m_clipRadius = radius;
    emit clipChanged();
    m_dirty = true;
    update();
}

void OverlayItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_dirty = true;
    update();
}

QRectF OverlayItem::shownRect() const
{
    if (!m_surface || m_surface->isNull())
        return {};
    // Aspect kept and centred: the surface is the fitted picture, or the
    // 300 x 150 surface before the first fit.
    const QSizeF image = m_surface->size();
    const double scale = std::min(width() / image.width(), height() / image.height());
    const QSizeF shown = image * scale;
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

// How the picture falls into bands (see OverlayNode), in surface rows and item units.
struct Bands {
    QRectF shown;
    double pixelsPerUnit = 1;
    int topRows = 0;
    int bottomFirst = 0;
    QImage top;
    QImage bottom;
    QRectF rowsRect(int first, int count) const
    {
        return QRectF(shown.left(), shown.top() + first / pixelsPerUnit, shown.width(), count / pixelsPerUnit);
    }
};

class PaintedOverlayNode : public QSGRenderNode {
public:
    explicit PaintedOverlayNode(QQuickWindow* window) : m_window(window) { }
    void show(const QImage* surface, const Bands& bands, const QRectF& itemRect);
    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_itemRect; }

private:
    QQuickWindow* m_window;
    const QImage* m_surface = nullptr;
    QRectF m_shown;
    double m_pixelsPerUnit = 1;
    int m_topRows = 0;
    int m_bottomFirst = 0;
    QImage m_top;
    QImage m_bottom;
    QRectF m_itemRect;
};

QSGNode* OverlayItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    if (!m_surface || m_surface->isNull() || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    // Painted straight from the surface only where the software renderer draws on
    // this thread (its default loop; not the threaded one).
    static const bool threadedLoop = qEnvironmentVariable("QSG_RENDER_LOOP") == u"threaded";
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software && !threadedLoop;
    if (!oldNode)
        m_dirty = true;
    if (!m_dirty)
        return oldNode;
    m_dirty = false;

    // The interface thread is blocked while the scene graph syncs: reading the surface is safe.
    Bands bands;
    bands.shown = shownRect();
    bands.pixelsPerUnit = m_surface->width() / bands.shown.width();
    const int rows = m_surface->height();
    bands.bottomFirst = rows;
    if (m_clipRadius > 0 && !m_clipBox.isEmpty()) {
        const QRectF clip((m_clipBox.topLeft() - bands.shown.topLeft()) * bands.pixelsPerUnit,
            m_clipBox.size() * bands.pixelsPerUnit);
        const double radius = m_clipRadius * bands.pixelsPerUnit;
        bands.topRows = std::clamp(int(std::ceil(clip.top() + radius)), 0, rows);
        bands.bottomFirst = std::clamp(int(std::floor(clip.bottom() - radius)), bands.topRows, rows);
        if (bands.topRows > 0)
            bands.top = cornerBand(*m_surface, 0, bands.topRows, clip, radius);
        if (bands.bottomFirst < rows)
            bands.bottom = cornerBand(*m_surface, bands.bottomFirst, rows - bands.bottomFirst, clip, radius);
    }
    if (software) {
        auto* node = oldNode ? static_cast<PaintedOverlayNode*>(oldNode) : new PaintedOverlayNode(window());
        node->show(m_surface, bands, boundingRect());
        return node;
    }

    auto* root = static_cast<OverlayNode*>(oldNode);
    if (!root) {
        root = new OverlayNode;
        root->picture = newImageNode(window());
        root->appendChildNode(root->picture);
    }
    root->picture->setTexture(window()->createTextureFromImage(*m_surface));
    root->picture->setSourceRect(QRectF(0, bands.topRows, m_surface->width(), bands.bottomFirst - bands.topRows));
    root->picture->setRect(bands.rowsRect(bands.topRows, bands.bottomFirst - bands.topRows));
    showBand(root->top, root, window(), bands.top, bands.rowsRect(0, bands.topRows));
    showBand(root->bottom, root, window(), bands.bottom, bands.rowsRect(bands.bottomFirst, rows - bands.bottomFirst));
    return root;
}

// On Qt Quick's software renderer the picture is painted straight from the
// surface: a texture would copy the whole picture into a new pixmap every frame.
// The software renderer draws on the interface thread, so the surface can be read.
void PaintedOverlayNode::show(const QImage* surface, const Bands& bands, const QRectF& itemRect)
{
    m_surface = surface;
    m_shown = bands.shown;
    m_pixelsPerUnit = bands.pixelsPerUnit;
    m_topRows = bands.topRows;
    m_bottomFirst = bands.bottomFirst;
    m_top = bands.top;
    m_bottom = bands.bottom;
    m_itemRect = itemRect;
    markDirty(QSGNode::DirtyMaterial);
}

void PaintedOverlayNode::render(const RenderState* state)
{
    auto* painter = static_cast<QPainter*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter || !m_surface || m_surface->isNull())
        return;
    const QRegion* clip = state->clipRegion();
    if (clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip); // before the transform
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_pixelsPerUnit != 1);
    const auto rowsRect = [this](int first, int count) {
        return QRectF(m_shown.left(), m_shown.top() + first / m_pixelsPerUnit, m_shown.width(), count / m_pixelsPerUnit);
    };
    const int middle = m_bottomFirst - m_topRows;
    if (middle > 0)
        painter->drawImage(rowsRect(m_topRows, middle), *m_surface, QRectF(0, m_topRows, m_surface->width(), middle));
    if (!m_top.isNull())
        painter->drawImage(rowsRect(0, m_topRows), m_top);
    if (!m_bottom.isNull())
        painter->drawImage(rowsRect(m_bottomFirst, m_surface->height() - m_bottomFirst), m_bottom);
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
