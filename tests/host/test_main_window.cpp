// The window as the configuration asks for it.
#include "host/app_config.h"
#include "host/main_window.h"
#include "player/player_session.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_UiPlugin)

using namespace lumaflux;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheConfiguredSettings();
    void pageFacesAreInstalled();
};

void TestMainWindow::opensWithTheConfiguredSettings()
{
    applyPageLook();
    PlayerSession session;
    QQmlApplicationEngine engine;
    const AppConfig config = *buildConfiguration().config;
    const MainWindowResult result = createMainWindow(engine, config, &session);
    QVERIFY2(result.window, qPrintable(result.error));
    QQuickWindow* window = result.window;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->objectName(), QStringLiteral("main"));
    QCOMPARE(window->title(), QStringLiteral("lumaflux-radur"));
    QCOMPARE(window->size(), QSize(1280, 720));
    QCOMPARE(window->windowStates(), Qt::WindowNoState);
    QVERIFY(window->isVisible());
    QVERIFY(!(window->flags() & Qt::FramelessWindowHint));
    QVERIFY(window->maximumSize().width() > 1280); // resizable

    // The icon: the 32 x 32 artwork as committed, and the other sizes of the set.
    const QIcon icon = window->icon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    const QImage small = icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(small, QImage(QStringLiteral(LUMAFLUX_ICONS "/32x32.png")).convertToFormat(QImage::Format_ARGB32));
}

// A face named in the page's list that is not installed makes Qt Quick draw
// fallback characters with glyphs of the wrong face: "(´・ω・`)" came out as
// "(´ò Ǘò `)" in the comment table.
void TestMainWindow::pageFacesAreInstalled()
{
    applyPageLook();
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : QGuiApplication::font().families())
        if (family != u"sans-serif")
            QVERIFY2(installed.contains(family), qPrintable(family));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
