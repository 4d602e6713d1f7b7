// The Qt Quick item shows the overlay surface, fitted with its aspect kept,
// and the window's frames drive the frame loop.
#include "render/overlay_item.h"
#include "render/overlay_renderer.h"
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

    // The picture's corners are cut to the rounded box on screen only; the
    // surface (which the recording takes) keeps them.
    void cutsCornersToTheRoundedBox()
    {
        QQuickWindow window;
        window.resize(400, 300);
        window.setColor(Qt::black);
        OverlayItem item(window.contentItem());
        item.setSize(QSizeF(400, 300));
        QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
        surface.fill(QColor(255, 255, 255));
        item.setSurface(&surface);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shot = window.grabWindow();
        QCOMPARE(qRed(shot.pixel(0, 0)), 255);
        // Cut once the picture is already on screen (the bands join a live scene).
        item.setClipBox(QRectF(0, 0, 400, 300));
        item.setClipRadius(15);
        shot = window.grabWindow();
        struct Probe {
            QPoint at;
            bool white;
        };
        const Probe probes[] = {
            {{0, 0}, false},
            {{399, 0}, false},
            {{0, 299}, false},
            {{399, 299}, false},
            {{3, 3}, false},
            {{8, 8}, true},
            {{15, 0}, true},
            {{0, 15}, true},
            {{200, 0}, true},
            {{200, 150}, true},
            {{391, 291}, true},
            {{396, 296}, false},
        };
        for (const Probe& probe : probes)
            QVERIFY2((qRed(shot.pixel(probe.at)) > 200) == probe.white,
                qPrintable(
                    QString("(%1, %2) red %3").arg(probe.at.x()).arg(probe.at.y()).arg(qRed(shot.pixel(probe.at)))));
        // The rounded edge is anti-aliased: some pixel along the diagonal is part covered.
        bool partial = false;
        for (int d = 0; d < 8; ++d)
            partial |= qRed(shot.pixel(d, d)) > 20 && qRed(shot.pixel(d, d)) < 235;
        QVERIFY(partial);
        QCOMPARE(QColor(surface.pixel(0, 0)), QColor(255, 255, 255));

        // Letterboxed inside the box: the picture's corners are far from the
        // rounded ones and stay whole; no radius, nothing is cut.
        item.setClipBox(QRectF(0, -40, 400, 380));
        shot = window.grabWindow();
        QCOMPARE(qRed(shot.pixel(0, 0)), 255);
        item.setClipBox(QRectF(0, 0, 400, 300));
        item.setClipRadius(0);
        shot = window.grabWindow();
        QCOMPARE(qRed(shot.pixel(0, 0)), 255);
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
