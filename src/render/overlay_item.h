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
public:
    explicit OverlayItem(QQuickItem* parent = nullptr);

    // The image to show; it must outlive the item or be replaced first. Shown
    // scaled to fit the item with its aspect ratio kept (the fitted surface
    // fills its frame box exactly).
    void setSurface(const QImage* surface);
    // A new frame has been composed into the surface.
    void surfaceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    const QImage* m_surface = nullptr;
    bool m_dirty = true;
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
