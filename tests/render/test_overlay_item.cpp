// The Qt Quick item shows the overlay surface, fitted with its aspect kept,
// and the window's frames drive the frame loop.
#include "overlay_item.h"
#include "overlay_renderer.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

class OverlayItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void showsTheSurfaceFitted()
    {
        QQuickWindow window;
        window.resize(400, 300);
        window.setColor(Qt::black);
        OverlayItem item(window.contentItem());
        item.setSize(QSizeF(400, 300));
        QImage surface(200, 100, QImage::Format_ARGB32_Premultiplied); // 2:1 into 4:3
        surface.fill(QColor(255, 0, 0));
        item.setSurface(&surface);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shot = window.grabWindow();
        QCOMPARE(QColor(shot.pixel(200, 150)), QColor(255, 0, 0));
        QCOMPARE(QColor(shot.pixel(200, 40)), QColor(Qt::black)); // bar above: 400 x 200 centred
        QCOMPARE(QColor(shot.pixel(200, 60)), QColor(255, 0, 0));

        surface.fill(QColor(0, 0, 255));
        item.surfaceChanged();
        shot = window.grabWindow();
        QCOMPARE(QColor(shot.pixel(200, 150)), QColor(0, 0, 255));
    }

    void windowFramesDriveTheLoop()
    {
        QQuickWindow window;
        window.resize(320, 180);
        OverlayItem item(window.contentItem());
        item.setSize(QSizeF(320, 180));
        CommentStore store;
        FakeMedia media;
        media.size = QSize(320, 180);
        SteadyMonotonicClock clock;
        OverlayFrameDriver* driver = nullptr;
        RendererHooks hooks;
        hooks.requestRefresh = [&] { driver->requestRefresh(); };
        OverlayRenderer renderer(
            store, media, clock, [] { return ViewerSettings{}; }, hooks);
        renderer.resizeCanvas(QSize(320, 180));
        OverlayFrameDriver frameDriver(&window, renderer, &item, clock);
        driver = &frameDriver;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(renderer.framesDrawn() >= 3);
        const QImage shot = window.grabWindow();
        QCOMPARE(QColor(shot.pixel(160, 90)), media.picture);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    OverlayItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_overlay_item.moc"
