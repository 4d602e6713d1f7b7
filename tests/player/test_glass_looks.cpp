// The frosted panes over the picture and the title screen's blurred page, as
// they show in a window: what they read, how they blur, when they refresh.
#include "player/glass_patch.h"
#include "player/page_blur.h"
#include "render/overlay_item.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace lumaflux;

class TestGlassLooks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void paneBlursOnlyWhatLiesBehindIt();
    void paneFollowsItsAreaAndSleepsWhileFaded();
    void pageBlurShowsTheBlurredPageAndRefreshesWhileLive();
};

// A picture whose left half is red and right half blue, shown 1:1 at the window's origin.
struct Picture {
    QQuickWindow window;
    OverlayItem overlay{window.contentItem()};
    QImage surface{400, 200, QImage::Format_ARGB32_Premultiplied};
    Picture()
    {
        window.resize(400, 200);
        overlay.setSize(QSizeF(400, 200));
        surface.fill(Qt::blue);
        QPainter(&surface).fillRect(0, 0, 200, 200, Qt::red);
        overlay.setSurface(&surface);
    }
};

void TestGlassLooks::paneBlursOnlyWhatLiesBehindIt()
{
    Picture picture;
    GlassPatch pane(picture.window.contentItem());
    pane.setSource(&picture.overlay);
    pane.setBlur(12);
    pane.setRadius(10);
    pane.setPosition(QPointF(160, 50));
    pane.setSize(QSizeF(80, 60));
    picture.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture.window));
    QTRY_VERIFY(!pane.picture().isNull());
    const QImage frosted = pane.picture();
    QCOMPARE(frosted.size(), QSize(80, 60));
    // Across the red-blue edge the colours mix; far from it they stay pure,
    // since nothing outside the pane is read.
    const QRgb middle = frosted.pixel(40, 30);
    QVERIFY2(qRed(middle) > 90 && qRed(middle) < 165 && qBlue(middle) > 90 && qBlue(middle) < 165,
        qPrintable(QColor(middle).name()));
    QVERIFY(qRed(frosted.pixel(12, 30)) > qRed(middle) + 40);
    QVERIFY(qBlue(frosted.pixel(68, 30)) > qBlue(middle) + 40);
    // Cut to the rounded box: clear in the very corner, whole just inside.
    QCOMPARE(qAlpha(frosted.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(frosted.pixel(10, 10)), 255);

    // It follows new pictures.
    picture.surface.fill(Qt::green);
    picture.overlay.surfaceChanged();
    QCOMPARE(QColor(pane.picture().pixel(40, 30)), QColor(Qt::green));
    // And shows on screen where it stands.
    QTRY_COMPARE(QColor(picture.window.grabWindow().pixel(200, 80)), QColor(Qt::green));
}

void TestGlassLooks::paneFollowsItsAreaAndSleepsWhileFaded()
{
    Picture picture;
    QQuickItem bar(picture.window.contentItem());
    bar.setSize(QSizeF(400, 200));
    QQuickItem button(&bar);
    button.setPosition(QPointF(20, 150));
    button.setSize(QSizeF(40, 34));
    GlassPatch pane(&bar);
    pane.setSource(&picture.overlay);
    pane.setArea(&button);
    pane.setBlur(28);
    picture.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture.window));
    QTRY_COMPARE(pane.position(), QPointF(20, 150));
    QCOMPARE(pane.size(), QSizeF(40, 34));
    QCOMPARE(QColor(pane.picture().pixel(20, 17)), QColor(Qt::red));

    // Faded out, it computes nothing; shown again, it catches up at the next frame.
    bar.setOpacity(0);
    button.setX(300);
    picture.overlay.surfaceChanged();
    QCOMPARE(QColor(pane.picture().pixel(20, 17)), QColor(Qt::red));
    bar.setOpacity(1);
    picture.window.update();
    QTRY_COMPARE(pane.position(), QPointF(300, 150));
    QCOMPARE(QColor(pane.picture().pixel(20, 17)), QColor(Qt::blue));
}

void TestGlassLooks::pageBlurShowsTheBlurredPageAndRefreshesWhileLive()
{
    QQuickWindow window;
    window.resize(400, 200);
    window.setColor(Qt::black);
    QQuickItem page(window.contentItem());
    page.setSize(QSizeF(400, 200));
    // A white half on the black page: its sharp edge comes back blurred.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { x: 200; width: 200; height: 200; color: \"white\" }", QUrl());
    std::unique_ptr<QQuickItem> white(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(white, qPrintable(component.errorString()));
    white->setParentItem(&page);
    PageBlur blur(window.contentItem());
    blur.setSize(QSizeF(400, 200));
    blur.setSource(&page);
    blur.setBlur(20);
    blur.setInterval(50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    blur.setLive(true);
    QTRY_VERIFY(blur.snapshots() >= 1);
    // Drawn small (a fifth: the blur keeps nothing finer) and blurred by a
    // fifth of 20 px: half at the edge, 84 % one deviation into the white.
    const QImage picture = blur.picture();
    QCOMPARE(picture.size(), QSize(80, 40));
    const auto level = [&](double pageX) { return qRed(picture.pixel(int(pageX / 5), 20)) / 255.0; };
    QVERIFY2(std::abs(level(200) - 0.5) < 0.1, qPrintable(QString::number(level(200))));
    QVERIFY2(std::abs(level(220) - 0.84) < 0.08, qPrintable(QString::number(level(220))));
    QVERIFY(level(5) < 0.02);
    QVERIFY(level(395) > 0.98);
    QTRY_VERIFY(blur.snapshots() >= 3); // refreshed while live
    blur.setLive(false);
    QTest::qWait(100); // a snapshot under way may still arrive
    const int taken = blur.snapshots();
    QTest::qWait(300);
    QCOMPARE(blur.snapshots(), taken);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestGlassLooks test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_glass_looks.moc"
