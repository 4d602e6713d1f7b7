#pragma once
// The page's background: a deep navy radial glow above the top-left and two
// large soft colour blobs drifting slowly. Nothing in it is finer than the
// blobs' blur, and they move a few pixels a second, so it is painted on the CPU
// at a quarter of the item's size ten times a second and stretched. Between two
// paintings the picture does not change, so no renderer redraws the page for
// it: a layer of live items would count as changed at every frame on Qt
// Quick's software renderer, and with it the whole window.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace lumaflux {

// Where a blob stands in its drift `seconds` after it began: its shift in
// pixels and its zoom. Four key states 10 s apart, eased in and out (still,
// then 80 right and 50 down at 1.1 times its size, then 40 left and 90 down
// at 0.95, back through the second to the first); a blob that starts halfway
// begins at the second.
struct BlobDrift {
    double x = 0;
    double y = 0;
    double zoom = 1;
};
BlobDrift blobDriftAt(double seconds, bool startsHalfway);

class PageBackdrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor baseColour READ baseColour WRITE setBaseColour NOTIFY looksChanged)
    Q_PROPERTY(QColor glowColour READ glowColour WRITE setGlowColour NOTIFY looksChanged)
    // How many pictures have been painted (for tests).
    Q_PROPERTY(int paintings READ paintings NOTIFY painted)
public:
    explicit PageBackdrop(QQuickItem* parent = nullptr);

    QColor baseColour() const { return m_base; }
    void setBaseColour(const QColor& colour);
    QColor glowColour() const { return m_glow; }
    void setGlowColour(const QColor& colour);
    int paintings() const { return m_paintings; }
    // The picture at `seconds` into the drift, at a quarter of `size`.
    QImage paintPicture(QSizeF size, double seconds);

signals:
    void looksChanged();
    void painted();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void repaint();

    QColor m_base = QColor(0x05, 0x07, 0x0d);
    QColor m_glow = QColor(0x13, 0x1a, 0x2c);
    std::array<QImage, 2> m_discs; // each blob's blurred disc, made once
    QElapsedTimer m_clock;
    QTimer m_timer;
    QImage m_picture;
    bool m_pictureChanged = false;
    int m_paintings = 0;
};

} // namespace lumaflux
