// The real views, offscreen: layout widths, theater mode, the title screen's
// triggers, the font items, the message box, row jumps and key routing.
#include "host/app_config.h"
#include "host/main_window.h"
#include "player/keyboard_router.h"
#include "player/page_blur.h"
#include "player/player_session.h"
#include "render/overlay_item.h"

#include "media_fixtures.h"
#include "open_window.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_UiPlugin)

using namespace lumaflux;
using lumaflux::test::OpenWindow;

namespace {

// Visible items showing exactly text (anything with a text and a font), in
// the item tree, which also holds the views' delegates.
void collectItemsShowing(QQuickItem* item, const QString& text, QList<QQuickItem*>& found)
{
    if (!item->isVisible())
        return;
    if (item->property("text").toString() == text && item->property("font").isValid())
        found << item;
    for (QQuickItem* child : item->childItems())
        collectItemsShowing(child, text, found);
}
QList<QQuickItem*> itemsShowing(QQuickWindow* window, const QString& text)
{
    QList<QQuickItem*> found;
    collectItemsShowing(window->contentItem(), text, found);
    return found;
}

// How many pixels of the window's picture inside the item are nearly white.
int brightPixels(QQuickWindow* window, QQuickItem* item)
{
    const QImage shot = window->grabWindow();
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
    int bright = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            bright += qGray(shot.pixel(x, y)) > 200;
    return bright;
}

// Drags files over the window and drops them in its middle, as a file
// manager would.
void dropFiles(QQuickWindow* window, const QList<QUrl>& files)
{
    QMimeData mime;
    mime.setUrls(files);
    const QPoint middle(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

} // namespace

class TestViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyPageLook(); }
    // Any warning from the program's own views (a failed binding, a missing
    // property) fails the test that causes it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qt/qml/Lumaflux/"))); }
    void drawnByTheSceneGraphAskedWithEveryLook();
    void layoutWidths_data();
    void layoutWidths();
    void theaterModeGivesTheStageTheRow();
    void leavingFullScreenReturnsToThePreviousState();
    void titleScreenTriggers();
    void fontModeSwitchesTheFontItems();
    void refusedImportShowsTheMessage();
    void unreadableCommentFileSaysSoWhenNamed_data();
    void unreadableCommentFileSaysSoWhenNamed();
    void rowClickJumps();
    void spaceTypesInTextFieldsAndCheckboxesDropFocus();
    void idleWindowDrawsOnlyAsThePageBackgroundMoves();
    void checkBoxLabelsInSettingsItemsAreSemiBold();
    void keysReachPlaybackAfterClicksOnTheStageOrARow_data();
    void keysReachPlaybackAfterClicksOnTheStageOrARow();
    void everyDialogOpensAndCloses();
    void stageShowsTheOverlayDrivenByTheWindow();
    void commentsStandOverThePlaceholderAndTheIconOverTheBar();
    void viewsScrollByWheelNotByDragging_data();
    void viewsScrollByWheelNotByDragging();
    void openingAVideoEndsTheLastOnesCommentClock();
    void unplayableFileSaysSoAndEnterClosesTheMessage_data();
    void unplayableFileSaysSoAndEnterClosesTheMessage();
    void choosersOpenWhereTheFilesAreAndSpeakJapanese();
    void smallWindowsKeepEverythingReadable();
    void enterInTheColourFieldAcceptsTheColour();
    void fileNamesAndUserTextsShowLiterally();
    void theFileChooserListsNamesLiterally();
    void logoInTheHeaderAndTitleCard_data();
    void logoInTheHeaderAndTitleCard();
    void brokenLogoShowsTheHeadings();
    void readOutsAndTableCellsUseTheBundledFace();
    void droppedFilesOpenAndImport();
    void filtersAreEditedAndShownOnTheTitleScreen_data();
    void filtersAreEditedAndShownOnTheTitleScreen();
    void displaySettingsAreEditedOnTheTitleScreen();
};

void TestViews::layoutWidths_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<double>("leftWidth");
    QTest::addColumn<double>("chatWidth");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("1280") << 1280 << 919.5 << 306.5 << false;
    QTest::newRow("901") << 901 << 567.0 << 280.0 << false;
    QTest::newRow("900") << 900 << 864.0 << 864.0 << true;
}

void TestViews::layoutWidths()
{
    QFETCH(int, windowWidth);
    OpenWindow w(QSize(windowWidth, 720));
    QVERIFY(w.window);
    QQuickItem* left = w.item("leftPanel");
    QQuickItem* chat = w.item("chatPanel");
    QVERIFY(left && chat);
    QTEST(left->width(), "leftWidth");
    QTEST(chat->width(), "chatWidth");
    QFETCH(bool, stacked);
    if (stacked) {
        QCOMPARE(chat->height(), 420.0);
        QVERIFY(chat->y() > left->y() + left->height());
    } else {
        QCOMPARE(chat->y(), left->y());
        QCOMPARE(chat->x(), left->x() + left->width() + 18);
    }
}

void TestViews::theaterModeGivesTheStageTheRow()
{
    OpenWindow w;
    w.session->stage()->fullscreenStateChanged(true);
    QVERIFY(!w.item("chatPanel")->isVisible());
    QCOMPARE(w.item("leftPanel")->width(), 1280.0 - 36);
    w.session->stage()->fullscreenStateChanged(false);
    QVERIFY(w.item("chatPanel")->isVisible());
}

// (The offscreen platform reports no visibility changes, so the stage's own
// reaction to them is tested with the stage controller.)
void TestViews::leavingFullScreenReturnsToThePreviousState()
{
    OpenWindow w;
    QVERIFY(w.window);
    StageController& stage = *w.session->stage();
    w.window->showMaximized();
    QTRY_COMPARE(w.window->visibility(), QWindow::Maximized);
    stage.fullscreenButtonClicked(false);
    QTRY_COMPARE(w.window->visibility(), QWindow::FullScreen);
    stage.fullscreenButtonClicked(true);
    QTRY_COMPARE(w.window->visibility(), QWindow::Maximized); // not un-maximised

    w.window->showNormal();
    QTRY_COMPARE(w.window->visibility(), QWindow::Windowed);
    stage.fullscreenButtonClicked(false);
    QTRY_COMPARE(w.window->visibility(), QWindow::FullScreen);
    stage.fullscreenButtonClicked(true);
    QTRY_COMPARE(w.window->visibility(), QWindow::Windowed);
}

void TestViews::titleScreenTriggers()
{
    OpenWindow w;
    QVERIFY(w.session->titleVisible());
    // The start button is at the end of the card: scroll there first.
    QQuickItem* scroller = w.item("titleScroller");
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    w.click("startPlayerBtn");
    QVERIFY(!w.session->titleVisible());
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible()); // after its fade
    w.click("openSettingsBtn");
    QVERIFY(w.session->titleVisible());
    w.session->closeTitleModal();
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    w.click("headerTitleLink");
    QVERIFY(w.session->titleVisible());
}

void TestViews::fontModeSwitchesTheFontItems()
{
    OpenWindow w;
    QVERIFY(w.item("presetFontWrapper")->isVisible());
    QVERIFY(!w.item("fileFontWrapper")->isVisible());
    w.session->settings()->setFontMode(QStringLiteral("file"));
    QVERIFY(!w.item("presetFontWrapper")->isVisible());
    QVERIFY(w.item("fileFontWrapper")->isVisible());
    w.session->settings()->setFontMode(QStringLiteral("preset"));
    QVERIFY(w.item("presetFontWrapper")->isVisible());
}

void TestViews::refusedImportShowsTheMessage()
{
    OpenWindow w;
    w.session->library().importBytes("{ not json");
    QTRY_COMPARE(w.session->messageText(), QStringLiteral("JSONファイルの解析に失敗しました"));
    QObject* box = w.window->findChild<QObject*>(QStringLiteral("messageBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->property("visible").toBool());
    QCOMPARE(w.window->findChild<QQuickItem*>(QStringLiteral("messageText"))->property("text").toString(),
        QStringLiteral("JSONファイルの解析に失敗しました"));
}

void TestViews::unreadableCommentFileSaysSoWhenNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("named"); // named on the command line, else chosen in the chooser
    QTest::newRow("missing, named") << "コメント.json" << true;
    QTest::newRow("a folder, named") << "folder.json" << true;
    QTest::newRow("missing, chosen") << "コメント.json" << false;
    QTest::newRow("a folder, chosen") << "folder.json" << false;
}

// A mistyped name on the command line shows the import's failure message; the
// chooser's file that cannot be read changes nothing, silently. Either way the
// comments already loaded stay.
void TestViews::unreadableCommentFileSaysSoWhenNamed()
{
    QFETCH(QString, name);
    QFETCH(bool, named);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    OpenWindow w;
    w.session->library().importBytes(R"([{"body":"わこつ","vposMs":100}])");
    QTRY_COMPARE(w.session->library().store().size(), size_t(1));

    QSignalSpy unreadable(&w.session->library(), &CommentLibrary::importUnreadable);
    if (named)
        w.session->importNamedCommentFile(dir.filePath(name));
    else
        w.session->importCommentFile(QUrl::fromLocalFile(dir.filePath(name)));
    QTRY_COMPARE(unreadable.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(w.session->messageText(), named ? QStringLiteral("JSONファイルの解析に失敗しました") : QString());
    QCOMPARE(w.session->library().store().size(), size_t(1));
}

void TestViews::rowClickJumps()
{
    OpenWindow w;
    QSignalSpy seeks(w.session.get(), &PlayerSession::seekRequested);
    QSignalSpy laneResets(w.session.get(), &PlayerSession::laneResetRequested);
    QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
    w.session->library().importBytes(R"([{"body":"first","vposMs":2500},{"body":"second","vposMs":7000}])");
    QVERIFY(finished.wait(5000));
    QCOMPARE(w.item("totalCount")->property("text").toString(), QStringLiteral("2"));
    QQuickItem* body = w.item("commentTableBody");
    QVERIFY(body);
    QTRY_VERIFY(body->property("count").toInt() == 2);
    // The second row lies below the heading and the first row.
    // The rows are the list's visual children that carry a body; the list
    // makes them when it next lays itself out.
    const auto findRow = [body](const QString& text) -> QQuickItem* {
        for (QQuickItem* row : body->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (row->property("body").toString() == text)
                return row;
        }
        return nullptr;
    };
    QQuickItem* secondRow = nullptr;
    QTRY_VERIFY((secondRow = findRow(QStringLiteral("second"))) != nullptr);
    // Scroll the title card until the row is in view.
    QQuickItem* scroller = w.item("titleScroller");
    QQuickItem* scrolled = scroller->property("contentItem").value<QQuickItem*>();
    const double rowTop = secondRow->mapToItem(scrolled, QPointF(0, 0)).y();
    scroller->setProperty("contentY", std::max(0.0, rowTop - scroller->height() / 2));
    const QPointF center = secondRow->mapToScene(QPointF(secondRow->width() / 2, secondRow->height() / 2));
    QTest::mouseClick(w.window, Qt::LeftButton, {}, center.toPoint());
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.first().first().toDouble(), 7.0);
    QCOMPARE(laneResets.count(), 1);
    QVERIFY(!w.session->titleVisible());
}

void TestViews::spaceTypesInTextFieldsAndCheckboxesDropFocus()
{
    OpenWindow w;
    QQuickItem* field = w.item("myUserIdInput");
    field->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_End);
    QTest::keyClick(w.window, Qt::Key_Space);
    QTest::keyClick(w.window, Qt::Key_X);
    QCOMPARE(w.session->settings()->myUserId(), QStringLiteral("my_user x"));

    w.click("myPremiumToggle");
    QVERIFY(!w.session->settings()->myPremium());
    QVERIFY(!w.item("myPremiumToggle")->hasActiveFocus());
}

// Inside settings items the check-box labels take the items' heading text:
// 0.82 rem, weight 600; elsewhere they keep the toggle label's 0.85 rem.
// These tests run on both scene graphs (ctest runs them twice); this one makes
// sure each run is drawn by the path it names and that the looks computed on
// the CPU show on it: the title screen's blurred page of the blobs and cards.
void TestViews::drawnByTheSceneGraphAskedWithEveryLook()
{
    const QByteArray expected = qgetenv("LUMAFLUX_TEST_SCENE_GRAPH");
    if (expected.isEmpty())
        QSKIP("this run names no scene graph");
    OpenWindow w;
    QVERIFY(w.window);
    const QSGRendererInterface::GraphicsApi api = w.window->rendererInterface()->graphicsApi();
    QCOMPARE(QByteArray(api == QSGRendererInterface::Software ? "software"
                     : api == QSGRendererInterface::OpenGL    ? "opengl"
                                                              : "other"),
        expected);

    auto* pageBlur = qobject_cast<PageBlur*>(w.item("titlePageBlur"));
    QVERIFY(pageBlur);
    QTRY_VERIFY(pageBlur->snapshots() >= 1);
    // The page behind the title screen: navy with the blobs' colour, never black.
    const QImage page = pageBlur->picture();
    double level = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            level += qGray(page.pixel(x, y));
    QVERIFY2(level / (page.width() * page.height()) > 8,
        qPrintable(QString::number(level / (page.width() * page.height()))));
}

// The drifting page background is painted ten times a second and changes in
// between: on the software scene graph the window is drawn whole only when it
// does. (A background that moved at every frame, or a layer, which that
// renderer counts as changed at every frame, made it redraw the whole window at
// every frame, under the video too.) The renderer's own report of each frame's
// drawn region tells.
namespace {
QStringList g_renderReports;
QtMessageHandler g_previousHandler = nullptr;
void keepRenderReports(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category) == "qt.scenegraph.softwarecontext.renderer")
        g_renderReports << message;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

void TestViews::idleWindowDrawsOnlyAsThePageBackgroundMoves()
{
    OpenWindow w;
    QVERIFY(w.window);
    if (w.window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        QSKIP("the drawn regions are reported by the software scene graph");
    w.session->closeTitleModal();
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    QTest::qWait(1500); // the title screen's fade is over
    QQuickItem* backdrop = w.item("pageBackdrop");
    QVERIFY(backdrop);

    g_renderReports.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.softwarecontext.renderer.debug=true"));
    g_previousHandler = qInstallMessageHandler(keepRenderReports);
    const int paintingsBefore = backdrop->property("paintings").toInt();
    QTest::qWait(2000);
    const int paintings = backdrop->property("paintings").toInt() - paintingsBefore;
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.softwarecontext.renderer.debug=false"));

    const QString whole = QStringLiteral("0,0 %1x%2").arg(w.window->width()).arg(w.window->height());
    const auto frames = g_renderReports.filter(QStringLiteral("render"));
    const qsizetype wholeFrames = std::count_if(frames.begin(), frames.end(), [&](const QString& report) {
        return report.contains(QStringLiteral("QRegion(") + whole) || report.contains(QStringLiteral("bounds=(") + whole);
    });
    qInfo("%lld of %lld frames drawn whole, %d paintings", qlonglong(wholeFrames), qlonglong(frames.size()), paintings);
    QVERIFY2(paintings >= 10 && paintings <= 25, qPrintable(QString::number(paintings)));
    QVERIFY2(frames.size() > paintings, qPrintable(QString::number(frames.size())));
    QVERIFY2(wholeFrames <= paintings + 2,
        qPrintable(
            QStringLiteral("%1 of %2 frames drawn whole, %3 paintings").arg(wholeFrames).arg(frames.size()).arg(paintings)));
}

void TestViews::checkBoxLabelsInSettingsItemsAreSemiBold()
{
    OpenWindow w;
    QVERIFY(w.window);
    for (const char* name : {"myPremiumToggle", "forceColorToggle", "chatIdNameToggle"}) {
        const QFont font = w.item(name)->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), int(0.82 * 16));
        QCOMPARE(font.weight(), QFont::DemiBold);
    }
    const QFont rowToggle = w.item("ttsToggle")->property("font").value<QFont>();
    QCOMPARE(rowToggle.pixelSize(), int(0.85 * 16));
}

void TestViews::keysReachPlaybackAfterClicksOnTheStageOrARow_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::newRow("video chooser, stage click, Space") << "chooser" << int(Qt::Key_Space);
    QTest::newRow("voice list, stage click, Space") << "voice" << int(Qt::Key_Space);
    QTest::newRow("voice list, stage click, Right") << "voice" << int(Qt::Key_Right);
    QTest::newRow("search, row click, Space") << "row" << int(Qt::Key_Space);
    QTest::newRow("search, title closed, Space") << "close" << int(Qt::Key_Space);
}

// Whatever had the keys before, a click on the stage or on a table row (or the
// title screen closing) gives them back to playback: Space plays or pauses,
// Right skips 5 s.
void TestViews::keysReachPlaybackAfterClicksOnTheStageOrARow()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    test::TestVideoOptions options;
    options.audioCodec.clear();
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));
    OpenWindow w(QSize(1280, 1500)); // the table in view
    QVERIFY(w.window);
    QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
    w.session->library().importBytes(R"([{"body":"x","vposMs":1000},{"body":"y","vposMs":2000}])");
    QVERIFY(finished.wait(5000));
    w.session->openVideo(QUrl::fromLocalFile(video));
    QTRY_VERIFY(w.session->videoPlayer().duration() > 0);
    VideoPlayer& player = w.session->videoPlayer();

    if (before == u"row" || before == u"close") {
        w.click("searchInput");
        QTest::keyClick(w.window, Qt::Key_X);
        QCOMPARE(w.item("searchInput")->property("text").toString(), QStringLiteral("x"));
        if (before == u"row") {
            QQuickItem* row = nullptr;
            const auto rowBody = [&]() -> QQuickItem* { // the first text showing "x" outside the field
                for (QQuickItem* shown : itemsShowing(w.window, QStringLiteral("x")))
                    if (!w.item("searchInput")->isAncestorOf(shown) && shown != w.item("searchInput"))
                        return shown;
                return nullptr;
            };
            QTRY_VERIFY((row = rowBody()) != nullptr);
            w.clickAt(row);
        } else {
            w.session->closeTitleModal();
        }
        QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    } else {
        w.session->closeTitleModal();
        QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
        if (before == u"chooser") {
            w.click("videoInput");
            QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("videoDialog"));
            QTRY_VERIFY(dialog->property("visible").toBool());
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
            QTRY_VERIFY(!dialog->property("visible").toBool());
        } else {
            w.item("ttsVoicePreset")->forceActiveFocus();
        }
        w.click("stage");
        QTest::qWait(50);
    }
    const bool wasPaused = player.paused();
    const double wasAt = player.currentTime();
    QTest::keyClick(w.window, Qt::Key(key));
    if (key == Qt::Key_Space)
        QTRY_COMPARE(player.paused(), !wasPaused);
    else // 5 s on, or the end of the short clip
        QTRY_VERIFY(player.currentTime() >= std::min(wasAt + 4, player.duration() - 0.5));
    QCOMPARE(w.item("searchInput")->property("text").toString(),
        before == u"row" || before == u"close" ? QStringLiteral("x") : QString());
    QVERIFY(!w.item("ttsVoicePreset")->property("popup").value<QObject*>()->property("visible").toBool());
}

// Qt Quick makes its dialogs from QML files of its own on first use: each one
// the program can show opens (a missing module there ends the program) and
// closes again.
void TestViews::everyDialogOpensAndCloses()
{
    QStringList warnings;
    OpenWindow w;
    QVERIFY(w.window);
    QObject::connect(w.engine.get(), &QQmlEngine::warnings, [&warnings](const QList<QQmlError>& list) {
        for (const QQmlError& error : list)
            warnings << error.toString();
    });
    for (const char* name : {"videoDialog", "jsonFileInput", "fontDialog", "colorDialog"}) {
        QObject* dialog = w.window->findChild<QObject*>(QString::fromLatin1(name));
        QVERIFY2(dialog, name);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QTRY_VERIFY2(dialog->property("visible").toBool(), name);
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), name);
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    QCOMPARE(dialogImplementationErrors(*w.engine), QString());
}

// The stage declares the overlay item; the window's frames compose into it.
// Before any video, comments of 0 s show over the placeholder; the center icon
// is drawn over the control bar.
void TestViews::commentsStandOverThePlaceholderAndTheIconOverTheBar()
{
    OpenWindow w;
    QVERIFY(w.window);
    w.session->closeTitleModal();
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    QQuickItem* placeholder = w.item("noVideoPlaceholder");
    QVERIFY(placeholder->isVisible());
    const QRect top = placeholder->mapRectToScene(QRectF(0, 0, placeholder->width(), 60)).toRect();
    const QImage before = w.window->grabWindow().copy(top);
    w.session->library().importBytes(R"([{"body":"ＷＷＷＷＷＷＷＷ","vposMs":0,"commands":["ue"]}])");
    QTRY_VERIFY(w.window->grabWindow().copy(top) != before);

    QQuickItem* icon = w.item("centerPopupIcon");
    QQuickItem* bar = w.item("canvasOverlayUi");
    QCOMPARE(icon->parentItem(), bar->parentItem());
    QVERIFY(icon->z() > bar->z());
}

void TestViews::viewsScrollByWheelNotByDragging_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("titleShown");
    QTest::newRow("title card") << "titleScroller" << QSize(1280, 720) << true;
    QTest::newRow("comment table") << "commentTableBody" << QSize(1280, 1500) << true; // the table in view
    QTest::newRow("narrow main row") << "mainLayout" << QSize(900, 600) << false;
}

// On a desktop a mouse drag selects nothing and scrolls nothing; the wheel scrolls.
void TestViews::viewsScrollByWheelNotByDragging()
{
    QFETCH(QString, view);
    QFETCH(QSize, windowSize);
    QFETCH(bool, titleShown);
    OpenWindow w(windowSize);
    QVERIFY(w.window);
    QByteArray comments = "[";
    for (int i = 0; i < 100; ++i)
        comments += QByteArray(i ? "," : "") + R"({"body":"コメント)" + QByteArray::number(i) + R"(","vposMs":)"
            + QByteArray::number(i * 1000) + "}";
    w.session->library().importBytes(comments + "]");
    if (!titleShown) {
        w.session->closeTitleModal();
        QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    }
    QQuickItem* flickable = w.item(qPrintable(view));
    QVERIFY(flickable);
    QTRY_VERIFY(flickable->property("contentHeight").toDouble() > flickable->height());
    QTest::qWait(300);
    const double start = flickable->property("contentY").toDouble();

    // A drag from the middle upwards: nothing moves.
    const QPoint middle = flickable->mapToScene(QPointF(flickable->width() / 2, flickable->height() * 0.7)).toPoint();
    QTest::mousePress(w.window, Qt::LeftButton, {}, middle);
    for (int dy = 10; dy <= 150; dy += 10)
        QTest::mouseMove(w.window, middle - QPoint(0, dy));
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, middle - QPoint(0, 150));
    QTest::qWait(200);
    QCOMPARE(flickable->property("contentY").toDouble(), start);

    // The wheel turned towards the user scrolls down.
    QWheelEvent wheel(middle, w.window->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.window, &wheel);
    QTRY_VERIFY(flickable->property("contentY").toDouble() > start);
}

void TestViews::stageShowsTheOverlayDrivenByTheWindow()
{
    OpenWindow w;
    QVERIFY(w.window);
    const auto items = w.window->findChildren<OverlayItem*>();
    QCOMPARE(items.size(), 1);
    // It covers the frame box exactly.
    const auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    QCOMPARE(sceneRect(items.first()), sceneRect(w.item("videoFrame")));
    QTRY_VERIFY(w.session->renderer().framesDrawn() >= 3);
}

// The first video ends while comments are still due (the extension phase
// runs on), then another video is opened: it starts paused at 0, and the last
// one's comment clock and read-out are gone.
void TestViews::openingAVideoEndsTheLastOnesCommentClock()
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("second.mp4"));
    test::TestVideoOptions options;
    options.audioCodec.clear();
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));

    OpenWindow w;
    QVERIFY(w.window);
    QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
    w.session->library().importBytes(R"([{"body":"まだ流れる","vposMs":17000}])");
    QVERIFY(finished.wait(5000));
    OverlayRenderer& renderer = w.session->renderer();
    renderer.onMediaEnded(); // nothing open: the media ends at 0 with a comment due at 17 s
    QVERIFY(renderer.frameClock().inExtension());
    w.session->stage()->showClockTime(QStringLiteral("00:17"));

    w.session->openVideo(QUrl::fromLocalFile(video));
    QVERIFY(!renderer.frameClock().inExtension());
    QVERIFY(!renderer.frameClock().smoothLastPerf());
    QCOMPARE(w.session->stage()->currentTimeText(), QStringLiteral("00:00"));
    QTRY_COMPARE(w.session->stage()->durationTimeText(), QStringLiteral("00:02"));
    renderer.renderFrame();
    QCOMPARE(renderer.lastFrameTimeMs(), 0.0);
    QCOMPARE(w.session->stage()->currentTimeText(), QStringLiteral("00:00"));
}

void TestViews::unplayableFileSaysSoAndEnterClosesTheMessage_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Not a video: a message names the file (as plain text), the program stays
// usable, and the message box closes with Enter or Space.
void TestViews::unplayableFileSaysSoAndEnterClosesTheMessage()
{
    QFETCH(int, key);
    QTemporaryDir dir;
    const QString name = QStringLiteral("<b>メモ&lt;.mp4");
    QFile notVideo(dir.filePath(name));
    QVERIFY(notVideo.open(QIODevice::WriteOnly));
    notVideo.write("これは動画ではありません\n");
    notVideo.close();

    OpenWindow w;
    QVERIFY(w.window);
    w.session->openVideo(QUrl::fromLocalFile(notVideo.fileName()));
    const QString expected = QStringLiteral("動画ファイルを開けませんでした: ") + name;
    QTRY_COMPARE(w.session->messageText(), expected);
    QQuickItem* text = w.item("messageText");
    QVERIFY(text);
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(text->property("text").toString(), expected);

    const bool wasPaused = w.session->videoPlayer().paused();
    QTest::keyClick(w.window, Qt::Key(key));
    QTRY_COMPARE(w.session->messageText(), QString());
    QCOMPARE(w.session->videoPlayer().paused(), wasPaused); // the key went to the box alone
    QVERIFY(w.session->titleVisible());
}

void TestViews::choosersOpenWhereTheFilesAreAndSpeakJapanese()
{
    QVERIFY(installQtTranslations());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));

    OpenWindow w;
    QVERIFY(w.window);
    QObject* videoDialog = w.window->findChild<QObject*>(QStringLiteral("videoDialog"));
    QObject* commentDialog = w.window->findChild<QObject*>(QStringLiteral("jsonFileInput"));
    const auto folder = [](QObject* dialog) { return dialog->property("currentFolder").toUrl(); };
    // Nothing opened yet: the user's videos (documents for fonts), or their home where
    // there is no such folder, never the folder the program was started in.
    const auto userFolder = [](QStandardPaths::StandardLocation location) {
        const QString folder = QStandardPaths::writableLocation(location);
        return QUrl::fromLocalFile(QDir(folder).exists() ? folder : QDir::homePath());
    };
    QCOMPARE(folder(videoDialog), userFolder(QStandardPaths::MoviesLocation));
    QCOMPARE(folder(commentDialog), userFolder(QStandardPaths::DocumentsLocation));
    QCOMPARE(folder(w.window->findChild<QObject*>(QStringLiteral("fontDialog"))),
        userFolder(QStandardPaths::DocumentsLocation));
    for (QObject* dialog : {videoDialog, commentDialog})
        QCOMPARE(dialog->property("nameFilters").toStringList().last(), QStringLiteral("すべてのファイル (*)"));
    // Comment files in either format are listed at once.
    QCOMPARE(commentDialog->property("nameFilters").toStringList().first(),
        QStringLiteral("コメントファイル (*.json *.xml)"));

    QTemporaryDir videos;
    QTemporaryDir comments;
    w.session->openVideo(QUrl::fromLocalFile(videos.filePath(QStringLiteral("clip.mp4"))));
    QCOMPARE(folder(videoDialog), QUrl::fromLocalFile(videos.path()));
    QCOMPARE(folder(commentDialog), QUrl::fromLocalFile(videos.path())); // none chosen yet: beside the video
    w.session->importCommentFile(QUrl::fromLocalFile(comments.filePath(QStringLiteral("c.json"))));
    QCOMPARE(folder(commentDialog), QUrl::fromLocalFile(comments.path()));
}

// A low wide window keeps the control row under the stage in view; a narrow
// one keeps the header's counters inside the window; a choice shows its
// whole label where there is room.
void TestViews::smallWindowsKeepEverythingReadable()
{
    {
        OpenWindow w(QSize(1900, 600));
        QVERIFY(w.window);
        QQuickItem* bar = w.item("controlsBar");
        const QRectF shown = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY2(shown.bottom()
                <= w.item("leftPanel")->mapRectToScene(QRectF(0, 0, 1, w.item("leftPanel")->height())).bottom(),
            qPrintable(QStringLiteral("%1").arg(shown.bottom())));
    }
    {
        // At every width the counters settle: whether they wrap never feeds
        // back into the width it is decided from (a band of widths once made
        // the window re-lay them out for ever and stop answering).
        OpenWindow w(QSize(900, 700));
        QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
        QByteArray json = "[";
        for (int i = 0; i < 12345; ++i)
            json += QStringLiteral(R"({"body":"%1","vposMs":%2},)").arg(i % 7 ? "きた" : "ネタバレ").arg(i).toUtf8();
        json.chop(1);
        w.session->library().importBytes(json + "]");
        QVERIFY(finished.wait(5000));
        w.session->filters()->setWords(QStringLiteral("ネタバレ"));
        QQuickItem* counters = w.item("headerCounters");
        for (int width = 700; width <= 1400; width += 2) {
            w.window->resize(width, 700);
            QCoreApplication::processEvents();
            const double settled = counters->width();
            QCoreApplication::processEvents();
            QCOMPARE(counters->width(), settled);
        }
    }
    {
        OpenWindow w(QSize(640, 800));
        QVERIFY(w.window);
        QQuickItem* counters = w.item("headerCounters");
        const QRectF shown = counters->mapRectToScene(counters->childrenRect());
        QVERIFY2(shown.right() <= 640, qPrintable(QStringLiteral("%1").arg(shown.right())));
    }
    {
        OpenWindow w;
        QVERIFY(w.window);
        w.session->settings()->setFontMode(QStringLiteral("file"));
        QQuickItem* choice = w.item("fontModeSelect");
        auto* label = choice->property("contentItem").value<QQuickItem*>();
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("📁 フォントファイル指定"));
        QVERIFY2(!label->property("truncated").toBool(),
            qPrintable(QStringLiteral("%1 wide for %2").arg(label->width()).arg(label->implicitWidth())));
    }
}

void TestViews::enterInTheColourFieldAcceptsTheColour()
{
    OpenWindow w;
    QVERIFY(w.window);
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("colorDialog"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
    QTRY_VERIFY(dialog->property("visible").toBool());
    // The hex field: the colour dialog's text field that shows the colour.
    QQuickItem* hex = nullptr;
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->inherits("QQuickTextField") && item->property("text").toString() == u"#ffffff" && item->isVisible())
            hex = item;
        for (QQuickItem* child : item->childItems())
            look(child);
    };
    QTRY_VERIFY((look(w.window->contentItem()), hex != nullptr));
    hex->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : QByteArray("#00ff00"))
        QTest::keyClick(w.window, c);
    QTest::keyClick(w.window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(w.session->settings()->defaultColor(), QStringLiteral("#00ff00"));
}

// Names of files and texts the user typed are shown as they are, never as markup.
void TestViews::fileNamesAndUserTextsShowLiterally()
{
    OpenWindow w;
    QVERIFY(w.window);
    QTemporaryDir dir;
    w.session->openVideo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("メモ<b>太字&lt;.mp4"))));
    w.session->settings()->setMyUserId(QStringLiteral("<i>me</i>"));
    const QList<std::pair<const char*, QString>> shown = {
        {"videoFileName", QStringLiteral("メモ<b>太字&lt;.mp4")},
        {"previewName", QStringLiteral("@<i>me</i>")},
        {"noticeLabel", QString()},
        {"fontFileName", QStringLiteral("選択されていません")},
    };
    for (const auto& [name, text] : shown) {
        QQuickItem* item = w.item(name);
        QVERIFY2(item, name);
        QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item->property("text").toString(), text);
    }

    // A short or a long name: the buttons after it keep their places.
    const auto recordButtonAt = [&](const QString& name) {
        w.session->openVideo(QUrl::fromLocalFile(dir.filePath(name)));
        QQuickItem* button = w.item("recBtn");
        return button->mapToScene(QPointF(0, 0));
    };
    const QPointF shortName = recordButtonAt(QStringLiteral("a.mp4"));
    QCOMPARE(
        recordButtonAt(QStringLiteral("とても長い名前の動画ファイル_2024-05-01_配信アーカイブ_完全版.mp4")), shortName);
}

void TestViews::theFileChooserListsNamesLiterally()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("メモ<b>太字.mp4");
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    OpenWindow w;
    QVERIFY(w.window);
    w.session->openVideo(QUrl::fromLocalFile(file.fileName())); // the chooser opens in its folder
    QTRY_VERIFY(!w.session->messageText().isEmpty());           // not a video
    w.session->dismissMessage();
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("videoDialog"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
    QQuickItem* label = nullptr;
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->inherits("QQuickText") && item->property("text").toString() == name)
            label = item;
        for (QQuickItem* child : item->childItems())
            look(child);
    };
    QTRY_VERIFY((look(w.window->contentItem()), label != nullptr));
    QTRY_COMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
}

void TestViews::logoInTheHeaderAndTitleCard_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("1280") << 1280;
    QTest::newRow("narrow") << 900;
}

void TestViews::logoInTheHeaderAndTitleCard()
{
    QFETCH(int, windowWidth);
    OpenWindow w(QSize(windowWidth, 720));
    QVERIFY(w.window);
    // The title card: the logo 60 px high (269 wide), no heading.
    QQuickItem* titleLogo = w.item("titleLogo");
    QTRY_COMPARE(w.item("titleLogoImg")->property("status").toInt(), 1); // Image.Ready
    QVERIFY(titleLogo->isVisible());
    QVERIFY(!w.item("titleFallbackHeading")->isVisible());
    QCOMPARE(titleLogo->height(), 60.0);
    QCOMPARE(titleLogo->width(), 269.0);
    const QQuickItem* card = w.item("titleCard");
    const qreal offCentre = titleLogo->mapToScene(QPointF(titleLogo->width() / 2, 0)).x()
        - card->mapToScene(QPointF(card->width() / 2, 0)).x();
    QVERIFY2(qAbs(offCentre) <= 1, qPrintable(QString::number(offCentre))); // centred, to the pixel
    QVERIFY(brightPixels(w.window, titleLogo) > 500);                       // inverted: the art is white

    // The header: 40 px high (179 wide), the heading hidden; the image's glow
    // spreads around the link without taking room.
    w.session->closeTitleModal();
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    QQuickItem* link = w.item("headerTitleLink");
    QQuickItem* image = w.item("headerTitleImg");
    QCOMPARE(image->property("status").toInt(), 1);
    QVERIFY(!w.item("headerTextTitle")->isVisible());
    QCOMPARE(link->height(), 40.0);
    QCOMPARE(link->width(), 179.0);
    QCOMPARE(image->height(), 40.0 + 2 * 9);
    QVERIFY(brightPixels(w.window, link) > 300);
}

void TestViews::brokenLogoShowsTheHeadings()
{
    OpenWindow w;
    QVERIFY(w.window);
    QTRY_COMPARE(w.item("titleLogoImg")->property("status").toInt(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to get image from provider")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to get image from provider")));
    w.item("titleLogoImg")->setProperty("source", QUrl(QStringLiteral("image://logo/broken/60/1")));
    w.item("headerTitleImg")->setProperty("source", QUrl(QStringLiteral("image://logo/broken/40/1")));
    QTRY_VERIFY(w.item("titleFallbackHeading")->isVisible());
    QVERIFY(!w.item("titleLogo")->isVisible());

    w.session->closeTitleModal();
    QTRY_VERIFY(!w.item("titleModalOverlay")->isVisible());
    QQuickItem* heading = w.item("headerTextTitle");
    QVERIFY(heading->isVisible());
    QCOMPARE(w.item("headerTitleLink")->height(), heading->implicitHeight()); // the large bold title
    QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 32);
    w.click("headerTitleLink"); // still opens the title screen
    QVERIFY(w.session->titleVisible());
}

void TestViews::readOutsAndTableCellsUseTheBundledFace()
{
    OpenWindow w;
    QVERIFY(w.window);
    QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
    w.session->library().importBytes(R"([{"body":"x","vposMs":61000,"userId":"viewer_7"}])");
    QVERIFY(finished.wait(5000));
    const auto family = [](QQuickItem* item) { return QFontInfo(item->property("font").value<QFont>()).family(); };
    const QString face = QStringLiteral("Plus Jakarta Sans");
    QCOMPARE(family(w.item("currentTimeText")), face);
    QCOMPARE(family(w.item("durationTimeText")), face);
    QTRY_VERIFY(!itemsShowing(w.window, QStringLiteral("01:01")).isEmpty());
    for (QQuickItem* cell :
        itemsShowing(w.window, QStringLiteral("01:01")) + itemsShowing(w.window, QStringLiteral("viewer_7")))
        QCOMPARE(family(cell), face);
}

// A message box is read before it is closed, and the next file comes after
// it has gone: the box's frames run their course as they do for a viewer.
static void closeMessageAsAViewerWould(OpenWindow& w)
{
    QTest::qWait(300);
    w.session->dismissMessage();
    QTest::qWait(300);
}

void TestViews::droppedFilesOpenAndImport()
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("dropped.mp4"));
    test::TestVideoOptions options;
    options.audioCodec.clear();
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));
    const QString comments = dir.filePath(QStringLiteral("Comments.JSON"));
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    for (const auto& [path, bytes] : {std::pair{comments, QByteArray(R"([{"body":"a"},{"body":"b"}])")},
             std::pair{broken, QByteArray("{ not json")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    OpenWindow w;
    QVERIFY(w.window);
    QSignalSpy opened(w.session.get(), &PlayerSession::videoOpened);
    QSignalSpy imported(&w.session->library(), &CommentLibrary::importFinished);

    // A video and a comment file at once: both, as the chooser and the import button would.
    dropFiles(w.window, {QUrl::fromLocalFile(video), QUrl::fromLocalFile(comments)});
    QTRY_COMPARE(imported.size(), 1);
    QCOMPARE(imported.first().first().toInt(), 2);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(w.session->videoPath(), video);
    QTRY_COMPARE(w.session->stage()->durationTimeText(), QStringLiteral("00:02"));

    // A broken comment file alone: refused with the import's message; the video stays.
    dropFiles(w.window, {QUrl::fromLocalFile(broken)});
    QTRY_COMPARE(w.session->messageText(), QStringLiteral("JSONファイルの解析に失敗しました"));
    QCOMPARE(opened.size(), 1);
    closeMessageAsAViewerWould(w);

    // A comment file in the XML layout is told by its name from a video.
    const QString xml = dir.filePath(QStringLiteral("danmaku.XML"));
    {
        QFile file(xml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"(<?xml version="1.0"?><i><d p="1,1,25,16777215,0,0,u,1">弾幕</d><d p="2,5,25,0,0,0,u,2">上</d></i>)");
    }
    dropFiles(w.window, {QUrl::fromLocalFile(xml)});
    QTRY_COMPARE(imported.size(), 2);
    QCOMPARE(imported.last().first().toInt(), 2);
    QCOMPARE(opened.size(), 1);

    // A text file dropped as the video: the message the chooser gives, not a
    // picture of its text.
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 40; ++line)
            file.write("# README\n\nA player that draws viewer comments. コメント\n");
    }
    dropFiles(w.window, {QUrl::fromLocalFile(notes)});
    QTRY_COMPARE(w.session->messageText(), QStringLiteral("動画ファイルを開けませんでした: notes.txt"));
    QCOMPARE(opened.size(), 2);
    closeMessageAsAViewerWould(w);

    // Addresses that are not local files change nothing.
    dropFiles(w.window, {QUrl(QStringLiteral("https://example.com/clip.mp4"))});
    QTest::qWait(50);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(imported.size(), 2);
}

// The filter fields edit the lists; the header counts the hidden comments only
// while there are some, the table marks their rows, and a bad pattern is told
// under its field.
void TestViews::filtersAreEditedAndShownOnTheTitleScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("others"); // comments besides the spoiler
    QTest::newRow("720p") << QSize(1280, 720) << 1;
    // Counts of four digits in a taller window once made the header's counters
    // re-lay themselves out for ever.
    QTest::newRow("900 high, 20,000 comments") << QSize(1280, 900) << 19999;
}

void TestViews::filtersAreEditedAndShownOnTheTitleScreen()
{
    QFETCH(QSize, size);
    QFETCH(int, others);
    OpenWindow w(size);
    QSignalSpy finished(&w.session->library(), &CommentLibrary::importFinished);
    QByteArray json = R"([{"body":"ネタバレ注意","vposMs":100})";
    for (int i = 0; i < others; ++i)
        json += QStringLiteral(R"(,{"body":"きた %1","vposMs":%2})").arg(i).arg(200 + i).toUtf8();
    w.session->library().importBytes(json + "]");
    QVERIFY(finished.wait(5000));
    QQuickItem* hiddenCount = w.item("hiddenCount");
    QVERIFY(hiddenCount);
    QVERIFY(!hiddenCount->isVisible()); // nothing hidden: the header as always

    // Typed into the words field, as a viewer does.
    QQuickItem* words = w.item("ngWordsInput");
    QVERIFY(words);
    words->forceActiveFocus();
    for (const QChar c : QStringLiteral("ﾈﾀﾊﾞﾚ"))
        QTest::sendKeyEvent(QTest::Click, w.window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(w.session->filters()->words(), QStringLiteral("ﾈﾀﾊﾞﾚ"));
    QTRY_VERIFY(hiddenCount->isVisible());
    QCOMPARE(hiddenCount->property("text").toString(), QStringLiteral("1"));
    QCOMPARE(w.item("totalCount")->property("text").toString(), QString::number(others + 1));
    QQuickItem* body = w.item("commentTableBody");
    QTRY_VERIFY(body->property("count").toInt() == std::min(others + 1, 300));
    int marked = 0;
    QTRY_VERIFY(([&] {
        marked = 0;
        for (QQuickItem* row : body->property("contentItem").value<QQuickItem*>()->childItems())
            for (QQuickItem* child : row->childItems())
                marked += child->objectName() == u"hiddenMark" && child->isVisible();
        return marked == 1;
    }()));

    // The command toggles hide by command word.
    QQuickItem* shita = w.item("ngCommand_shita");
    QVERIFY(shita);
    QMetaObject::invokeMethod(shita, "toggle");
    QMetaObject::invokeMethod(shita, "toggled");
    QCOMPARE(w.session->filters()->commands(), QStringList{QStringLiteral("shita")});

    QQuickItem* error = w.item("ngPatternError");
    QVERIFY(error && !error->isVisible());
    w.session->filters()->setPatterns(QStringLiteral("(unclosed"));
    QTRY_VERIFY(error->isVisible());
    QVERIFY(error->property("text").toString().startsWith(QStringLiteral("正規表現エラー — 1行目: ")));
}

// The four display settings as a viewer changes them: clicks on the offset's
// buttons and on the sliders' tracks, a choice in the box; each read-out follows.
void TestViews::displaySettingsAreEditedOnTheTitleScreen()
{
    OpenWindow w(QSize(1280, 900));
    DisplaySettings& display = *w.session->display();
    w.click("commentOffsetLater");
    w.click("commentOffsetLater");
    w.click("commentOffsetEarlier");
    QCOMPARE(display.offsetSeconds(), 0.1);
    QCOMPARE(display.offsetText(), QStringLiteral("+0.1秒"));

    // The sliders by a click on their track (the arrow keys skip the video, even there).
    QQuickItem* opacity = w.item("commentOpacityRange");
    QVERIFY(opacity);
    w.clickAt(opacity);
    QCOMPARE(display.opacityPercent(), 55);
    QCOMPARE(display.opacityText(), QStringLiteral("55%"));
    QQuickItem* cap = w.item("maxCommentsRange");
    QVERIFY(cap);
    w.clickAt(cap);
    QCOMPARE(display.maxOnScreen(), 250);
    QCOMPARE(display.maxOnScreenText(), QStringLiteral("250件"));

    QQuickItem* area = w.item("displayAreaSelect");
    QVERIFY(area);
    QMetaObject::invokeMethod(area, "picked", Q_ARG(QString, QStringLiteral("upper-half")));
    QCOMPARE(display.area(), QStringLiteral("upper-half"));
    QTRY_COMPARE(area->property("displayText").toString(), QStringLiteral("上半分"));
}

QTEST_MAIN(TestViews)
#include "test_views.moc"
