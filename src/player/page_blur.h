#pragma once
// The page seen through the title screen: a snapshot of the page, blurred on
// the CPU, taken when the screen opens and again at a modest rate while it
// shows (the blobs drift, a video may play behind). A picture rather than a
// shader, so it looks the same with or without a graphics card, and the page
// behind is not drawn twice at full size in every frame.
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class PageBlur : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The page to show blurred; it must not contain this item.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The blur's standard deviation in pixels.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    // While true, snapshots are taken: at once, then every `interval` ms.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    // How many snapshots have been shown (for tests and the frame statistics).
    Q_PROPERTY(int snapshots READ snapshots NOTIFY snapshotTaken)
public:
    explicit PageBlur(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    bool live() const { return m_live; }
    void setLive(bool live);
    int interval() const { return m_timer.interval(); }
    void setInterval(int ms);
    int snapshots() const { return m_snapshots; }
    QImage picture() const { return m_picture; }

signals:
    void sourceChanged();
    void blurChanged();
    void liveChanged();
    void intervalChanged();
    void snapshotTaken();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    void takeSnapshot();
    void showSnapshot();

    QPointer<QQuickItem> m_source;
    qreal m_blur = 0;
    bool m_live = false;
    QTimer m_timer;
    QSharedPointer<QQuickItemGrabResult> m_pending;
    QImage m_picture;
    bool m_pictureChanged = false;
    int m_snapshots = 0;
};

} // namespace lumaflux
