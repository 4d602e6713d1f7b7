#pragma once
// A frosted pane over the video: shows the composed picture (video and
// comments) behind an area, blurred, cut to the area's rounded shape. It is
// computed on the CPU from the overlay surface whenever a new picture is
// presented while the pane can be seen, so it looks the same with or without a
// graphics card; a pane the size of a button costs a fraction of a millisecond.
#include "render/overlay_item.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class GlassPatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The item showing the composed picture behind the pane.
    Q_PROPERTY(lumaflux::OverlayItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The box to frost; the pane places itself over it. Empty: the parent.
    Q_PROPERTY(QQuickItem* area READ area WRITE setArea NOTIFY areaChanged)
    // The blur's standard deviation and the corner radius, in the area's own units.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit GlassPatch(QQuickItem* parent = nullptr);

    OverlayItem* source() const { return m_source; }
    void setSource(OverlayItem* source);
    QQuickItem* area() const { return m_area; }
    void setArea(QQuickItem* area);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The pane's current picture (for tests).
    QImage picture() const { return m_picture; }
    // Brings the pane up to date now if it can be seen.
    void refresh();

signals:
    void sourceChanged();
    void areaChanged();
    void blurChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void watchFrames(QQuickWindow* window);
    bool seen() const;
    void followArea();
    QImage frostedPicture(const QRectF& inSource) const;

    QPointer<OverlayItem> m_source;
    QPointer<QQuickItem> m_area;
    qreal m_blur = 0;
    qreal m_radius = 0;
    bool m_stale = true;
    bool m_pictureChanged = false;
    QRectF m_lastBox;
    QImage m_picture;
    QMetaObject::Connection m_frameConnection;
};

} // namespace lumaflux
