#pragma once
// The Qt Quick item that shows the overlay surface, and the driver that runs
// the frame loop from the window's frame signal.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace lumaflux {

class MonotonicClock;
class OverlayRenderer;

class OverlayItem : public QQuickItem {
    Q_OBJECT
    // A rounded box (in the item's coordinates) outside which nothing is
    // shown: the stage's rounded inner edge. The picture's corners are cut to
    // it on their way to the screen; the surface itself stays whole.
    Q_PROPERTY(QRectF clipBox READ clipBox WRITE setClipBox NOTIFY clipChanged)
    Q_PROPERTY(qreal clipRadius READ clipRadius WRITE setClipRadius NOTIFY clipChanged)
public:
    explicit OverlayItem(QQuickItem* parent = nullptr);

    QRectF clipBox() const { return m_clipBox; }
    void setClipBox(const QRectF& box);
    qreal clipRadius() const { return m_clipRadius; }
    void setClipRadius(qreal radius);

    // The image to show; it must outlive the item or be replaced first. Shown
    // scaled to fit the item with its aspect ratio kept (the fitted surface
    // fills its frame box exactly).
    void setSurface(const QImage* surface);
    // A new frame has been composed into the surface.
    void surfaceChanged();

    // The surface shown, or null, and where it stands in the item.
    const QImage* surface() const { return m_surface; }
    QRectF shownRect() const;

signals:
    void clipChanged();
    // The surface holds a new picture (emitted on the interface thread).
    void surfacePresented();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    const QImage* m_surface = nullptr;
    bool m_dirty = true;
    QRectF m_clipBox;
    qreal m_clipRadius = 0;
};

// Calls the renderer's frame loop at every frame of the window, and keeps the
// frames coming (the renderer asks for the next one through its hook).
class OverlayFrameDriver : public QObject {
    Q_OBJECT
public:
    OverlayFrameDriver(QQuickWindow* window, OverlayRenderer& renderer, OverlayItem* item, const MonotonicClock& clock,
        QObject* parent = nullptr);

    // Wire into the renderer's requestRefresh hook.
    void requestRefresh();

private:
    void onFrame();

    QPointer<QQuickWindow> m_window;
    OverlayRenderer& m_renderer;
    QPointer<OverlayItem> m_item;
    const MonotonicClock& m_clock;
};

} // namespace lumaflux
