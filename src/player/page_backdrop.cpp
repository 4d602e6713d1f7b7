#include "player/page_backdrop.h"

#include "player/picture_node.h"
#include "ui/soft_looks.h"

#include <QPainter>
#include <QSGRendererInterface>

#include <cmath>
#include <numbers>

namespace lumaflux {

namespace {

constexpr int kPictureScale = 4;   // the picture is a quarter of the item's size
constexpr double kBlobBlur = 110;  // the blobs' blur (the Gaussian's deviation)
constexpr double kLegSeconds = 10; // from one key state to the next

struct BlobLook {
    int size;
    QColor inner;
    QColor outer;
    bool startsHalfway;
    // The blob's box: from the page's top-left or, for the second, its bottom-right.
    QPointF placeIn(QSizeF page) const
    {
        return startsHalfway ? QPointF(page.width() + 110 - size, page.height() + 160 - size) : QPointF(-110, -110);
    }
};

const std::array<BlobLook, 2> kBlobs = {{
    {580, QColor::fromRgbF(251 / 255.0, 113 / 255.0, 133 / 255.0, 0.32),
        QColor::fromRgbF(129 / 255.0, 140 / 255.0, 248 / 255.0, 0.18), false},
    {680, QColor::fromRgbF(45 / 255.0, 212 / 255.0, 191 / 255.0, 0.28),
        QColor::fromRgbF(99 / 255.0, 102 / 255.0, 241 / 255.0, 0.22), true},
}};

double easeInOutSine(double t)
{
    return -(std::cos(std::numbers::pi * t) - 1) / 2;
}

} // namespace

BlobDrift blobDriftAt(double seconds, bool startsHalfway)
{
    // The key states in order; the drift goes round them for ever.
    static constexpr std::array<BlobDrift, 4> keys = {{{0, 0, 1}, {80, 50, 1.1}, {-40, 90, 0.95}, {80, 50, 1.1}}};
    const double position = std::fmod(std::max(0.0, seconds) / kLegSeconds + (startsHalfway ? 1 : 0), keys.size());
    const int leg = int(position);
    const BlobDrift& from = keys[size_t(leg)];
    const BlobDrift& to = keys[size_t(leg + 1) % keys.size()];
    const double k = easeInOutSine(position - leg);
    return {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.zoom + (to.zoom - from.zoom) * k};
}

PageBackdrop::PageBackdrop(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    for (size_t i = 0; i < kBlobs.size(); ++i)
        m_discs[i] = blurredDisc(kBlobs[i].size, kBlobs[i].inner, kBlobs[i].outer, kBlobBlur, kPictureScale);
    m_clock.start();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &PageBackdrop::repaint);
    m_timer.start();
}

void PageBackdrop::setBaseColour(const QColor& colour)
{
    if (colour == m_base)
        return;
    m_base = colour;
    emit looksChanged();
    repaint();
}

void PageBackdrop::setGlowColour(const QColor& colour)
{
    if (colour == m_glow)
        return;
    m_glow = colour;
    emit looksChanged();
    repaint();
}

void PageBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        repaint();
}

QImage PageBackdrop::paintPicture(QSizeF size, double seconds)
{
    const QSize pictureSize(int(std::ceil(size.width() / kPictureScale)), int(std::ceil(size.height() / kPictureScale)));
    if (pictureSize.isEmpty())
        return {};
    QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(m_base);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(1.0 / kPictureScale, 1.0 / kPictureScale);
    // The glow: centred a fifth in and a tenth above the page, reaching its farthest corner.
    const QPointF centre(size.width() * 0.2, -size.height() * 0.1);
    const double reach = std::hypot(std::max(centre.x(), size.width() - centre.x()), size.height() - centre.y());
    QRadialGradient glow(centre, reach);
    glow.setColorAt(0, m_glow);
    glow.setColorAt(0.55, m_base);
    glow.setColorAt(1, m_base);
    p.fillRect(QRectF(QPointF(0, 0), size), glow);
    for (size_t i = 0; i < kBlobs.size(); ++i) {
        const BlobLook& blob = kBlobs[i];
        const BlobDrift drift = blobDriftAt(seconds, blob.startsHalfway);
        const QPointF boxCentre = blob.placeIn(size) + QPointF(blob.size / 2.0, blob.size / 2.0);
        // The disc with the blur's room around it, zoomed about the blob's centre, then shifted.
        const double side = (blob.size + 6 * kBlobBlur) * drift.zoom;
        const QRectF target(boxCentre.x() + drift.x - side / 2, boxCentre.y() + drift.y - side / 2, side, side);
        p.drawImage(target, m_discs[i]);
    }
    return picture;
}

void PageBackdrop::repaint()
{
    if (width() <= 0 || height() <= 0)
        return;
    m_picture = paintPicture(size(), m_clock.elapsed() / 1000.0);
    m_pictureChanged = true;
    ++m_paintings;
    emit painted();
    update();
}

QSGNode* PageBackdrop::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    QSGNode* node = showPicture(window(), oldNode, m_picture, m_pictureChanged, boundingRect());
    // Stretched smoothly by a graphics card; the software renderer would scale
    // smoothly wherever the page is redrawn, and nothing this soft shows the difference.
    if (node && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        static_cast<QSGImageNode*>(node)->setFiltering(QSGTexture::Nearest);
    return node;
}

} // namespace lumaflux
