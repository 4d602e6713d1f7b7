/*
 * Grabs the source item asynchronously at reduced size, blurs the result and stretches it over
 * this item. While live, a timer repeats takeSnapshot; the finished grab arrives in showSnapshot,
 * which stores the blurred picture and calls update() so that updatePaintNode hands it to the
 * scene graph. m_pending holds the grab under way until showSnapshot clears it.
 */
#include "player/page_blur.h"

#include "player/picture_node.h"
#include "ui/soft_looks.h"

#include <QQuickWindow>

#include <cmath>

namespace lumaflux {

PageBlur::PageBlur(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &PageBlur::takeSnapshot);
}

void PageBlur::setSource(QQuickItem* source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    if (m_live)
        takeSnapshot();
}

void PageBlur::setBlur(qreal blur)
{
    if (blur == m_blur)
        return;
    // The picture on show keeps its old blur until the next snapshot.
    m_blur = blur;
    emit blurChanged();
}

void PageBlur::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged();
    if (live) {
        takeSnapshot();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void PageBlur::setInterval(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    emit intervalChanged();
}

void PageBlur::takeSnapshot()
{
    // One snapshot at a time; a slow one makes the next wait.
    if (m_pending || !m_source || !m_source->window() || !m_source->window()->isVisible() || m_source->width() < 1
        || m_source->height() < 1)
        return;
    // The blur leaves nothing finer than a quarter of its deviation: the page
    // is drawn straight into a smaller picture.
    const int step = std::max(1, int(m_blur / 4));
    // A blur of 24 gives step 6, so a page 1280 wide is grabbed 214 wide; below 8 the step stays
    // 1.
    const QSize size(
        std::max(1, int(std::ceil(m_source->width() / step))), std::max(1, int(std::ceil(m_source->height() / step))));
    m_pending = m_source->grabToImage(size);
    if (!m_pending)
        return;
    connect(m_pending.data(), &QQuickItemGrabResult::ready, this, &PageBlur::showSnapshot);
}

void PageBlur::showSnapshot()
{
    const QImage page = m_pending->image();
    // Cleared before the checks, so a failed grab does not block later ones.
    m_pending.reset();
    if (page.isNull() || !m_source)
        return;
    // The deviation shrinks with the page: 24 * 214 / 1280 is about 4.
    m_picture = blurredBackdrop(page, m_blur * page.width() / m_source->width());
    m_pictureChanged = true;
    ++m_snapshots;
    emit snapshotTaken();
    update();
}

QSGNode* PageBlur::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    return showPicture(window(), oldNode, m_picture, m_pictureChanged, QRectF(0, 0, width(), height()));
}

} // namespace lumaflux
