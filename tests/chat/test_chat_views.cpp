// The chat panel in the real window, offscreen: lines follow the feed at the
// bottom, the jump button, plain-text lines with badges, posting with Enter,
// and the command menu's opening and closing clicks.
#include "chat_test_support.h"
#include "open_window.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)

using namespace lumaflux;
using namespace lumaflux::test;

class TestChatViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyPageLook(); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qt/qml/Lumaflux/"))); }
    void linesFollowPlaybackAtTheBottom();
    void scrolledAwayTheViewStaysAndTheJumpButtonBringsItBack();
    void linesShowTextsLiterallyWithTheirBadges();
    void enterPostsAndTheShortcutsStandBack();
    void commandMenuOpensAndClosesByClicks();
    void randomNameButtonRenamesAndLetsGoOfTheKeys();
};

static void typeText(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

struct ChatWindow : OpenWindow {
    ChatWindow()
    {
        session->closeTitleModal();
        if (window)
            QTRY_VERIFY(!item("titleModalOverlay")->isVisible()); // after its fade
    }
    ChatFeed& feed() { return *session->chat()->feed(); }
    QQuickItem* list() { return item("logList"); }
    double distanceFromBottom() { return list()->property("distanceFromBottom").toDouble(); }
    // The delegates made for the visible lines, by line (0 the oldest).
    QMap<int, QQuickItem*> lines()
    {
        QMap<int, QQuickItem*> found;
        QQuickItem* content = list()->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems())
            if (child->objectName() == u"chatLine" && child->isVisible())
                found.insert(feed().rowOfLine(child->property("index").toInt()), child);
        return found;
    }
    QQuickItem* part(QQuickItem* line, const char* name)
    {
        return line->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
};

// Without a video the frame time stands at 0: comments at 0 or before come due
// in the window's own frames, through the frame loop's chat hook.
void TestChatViews::linesFollowPlaybackAtTheBottom()
{
    ChatWindow w;
    QVERIFY(w.window);
    w.session->library().applyImport(batchOf(evenlySpaced(300, -299000, 1000)));
    QTRY_COMPARE(w.feed().rowCount(), 300);
    QTRY_VERIFY(w.lines().contains(299));
    QVERIFY(w.distanceFromBottom() < 32);
    QVERIFY(w.feed().chatStick());
    QVERIFY(w.lines().size() < 40); // only what is on screen has delegates
    QVERIFY(!w.item("chatJumpBtn")->isVisible());
    // The newest six slide in and end at their place, in view.
    QQuickItem* newest = w.lines().value(299);
    QTRY_COMPARE(newest->opacity(), 1.0);
    // The list's 8 px stay below the last line.
    QVERIFY(qAbs(newest->mapToItem(w.list(), QPointF(0, newest->height())).y() - (w.list()->height() - 8)) < 1);

    // A posted comment shows at once at the bottom.
    QVERIFY(w.session->chat()->postNewComment(QStringLiteral("いま投稿")));
    QTRY_VERIFY(w.lines().contains(300));
    QVERIFY(w.distanceFromBottom() < 32);
    QCOMPARE(w.feed().rowCount(), 301);
}

void TestChatViews::scrolledAwayTheViewStaysAndTheJumpButtonBringsItBack()
{
    ChatWindow w;
    QVERIFY(w.window);
    w.session->library().applyImport(batchOf(evenlySpaced(100, -99000, 1000)));
    QTRY_VERIFY(w.lines().contains(99));
    QQuickItem* list = w.list();
    // The wheel scrolls the list up.
    const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QWheelEvent wheel(centre, w.window->mapToGlobal(centre), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.window, &wheel);
    QTRY_VERIFY(!w.feed().chatStick());
    QVERIFY(w.distanceFromBottom() >= 32);
    QVERIFY(!w.item("chatJumpBtn")->isVisible()); // scrolling alone shows no button
    const double contentY = list->property("contentY").toDouble();

    QVERIFY(w.session->chat()->postNewComment(QStringLiteral("見てない間に")));
    QTRY_VERIFY(w.item("chatJumpBtn")->isVisible());
    QCOMPARE(list->property("contentY").toDouble(), contentY);

    w.click("chatJumpBtn");
    QVERIFY(w.feed().chatStick());
    QTRY_VERIFY(w.lines().contains(100));
    QVERIFY(w.distanceFromBottom() < 32);
    QVERIFY(!w.item("chatJumpBtn")->isVisible());
}

void TestChatViews::linesShowTextsLiterallyWithTheirBadges()
{
    ChatWindow w;
    QVERIFY(w.window);
    CommentBatch batch = batchOf({
        {QStringLiteral("1"), -10, QStringLiteral("<b>太字</b> &lt; <img src=\"x.png\">"), QStringLiteral("<i>me</i>")},
        {QStringLiteral("2"), 0, QStringLiteral("a   b\nc"), QStringLiteral("nvc:abc")},
    });
    batch.comments[0].isPremium = true;
    w.session->library().applyImport(std::move(batch));
    QTRY_COMPARE(w.lines().size(), 2);
    QQuickItem* first = w.lines().value(0);
    QQuickItem* second = w.lines().value(1);
    const QList<std::tuple<QQuickItem*, const char*, QString>> texts = {
        {first, "chatText", QStringLiteral("<b>太字</b> &lt; <img src=\"x.png\">")},
        {first, "chatName", QStringLiteral("@<i>me</i>")},
        {second, "chatText", QStringLiteral("a   b\nc")},
        {second, "chatName", QStringLiteral("@abc")},
        {second, "chatTime", QStringLiteral("00:00")},
    };
    for (const auto& [line, name, text] : texts) {
        QQuickItem* shown = w.part(line, name);
        QVERIFY2(shown, name);
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(shown->property("text").toString(), text);
    }
    QTRY_VERIFY(w.part(first, "chatBadge")->isVisible());
    // The time's digits are all of one width.
    const QFontMetricsF timeMetrics(w.part(first, "chatTime")->property("font").value<QFont>());
    for (const QChar digit : QStringLiteral("0123456789"))
        QCOMPARE(timeMetrics.horizontalAdvance(digit), timeMetrics.horizontalAdvance(u'0'));
    QVERIFY(!w.part(second, "chatBadge")->isVisible());
    // The line break of the body makes a second line.
    QVERIFY(w.part(second, "chatText")->height() > 1.9 * 13 * 1.45);

    // The body starts on the name's line, after the badge and its 8 px.
    QQuickItem* badge = w.part(first, "chatBadge");
    QCOMPARE(badge->width(), 16.0);
    QCOMPARE(badge->x(), w.part(first, "chatName")->property("implicitWidth").toDouble() + 4);

    // The line under the pointer takes the hover fill, and only that one.
    QTest::mouseMove(w.window, second->mapToScene(QPointF(100, second->height() / 2)).toPoint());
    QTRY_VERIFY(second->property("hovered").toBool());
    QVERIFY(!first->property("hovered").toBool());

    // Names switch to made-up ones in place.
    w.session->settings()->setChatIdAsName(false);
    QTRY_COMPARE(w.part(w.lines().value(1), "chatName")->property("text").toString(), QStringLiteral("@xa6zr"));
}

void TestChatViews::enterPostsAndTheShortcutsStandBack()
{
    ChatWindow w;
    QVERIFY(w.window);
    w.click("ytChatInput");
    typeText(w.window, "hi  there");
    // The spaces reached the input: the window's Space shortcut stood back.
    QCOMPARE(w.item("ytChatInput")->property("text").toString(), QStringLiteral("hi  there"));
    QTest::keyClick(w.window, Qt::Key_Return);
    QCOMPARE(w.session->library().store().size(), size_t(1));
    QCOMPARE(w.session->library().store().comments().front().body, u"hi  there");
    QCOMPARE(w.item("ytChatInput")->property("text").toString(), QString());
    QCOMPARE(w.feed().rowCount(), 1);

    typeText(w.window, "   ");
    QTest::keyClick(w.window, Qt::Key_Enter, Qt::ShiftModifier);
    QCOMPARE(w.session->library().store().size(), size_t(1));
    QCOMPARE(w.item("ytChatInput")->property("text").toString(), QString());

    w.click("sendHeartBtn");
    QCOMPARE(w.session->library().store().size(), size_t(2));
    QCOMPARE(w.feed().line(1).body, QStringLiteral("❤️"));
}

void TestChatViews::commandMenuOpensAndClosesByClicks()
{
    ChatWindow w;
    QVERIFY(w.window);
    QQuickItem* menu = w.item("cmdPopupMenu");
    QVERIFY(menu && !menu->isVisible());
    w.click("openCmdMenuBtn");
    QVERIFY(menu->isVisible());
    w.click("cmdChip_ue");
    w.click("cmdChip_red");
    QVERIFY(menu->isVisible());
    QCOMPARE(w.session->settings()->commandText(), QStringLiteral("ue red"));
    QTRY_COMPARE(w.item("cmdChip_red")->scale(), 1.04);
    QCOMPARE(w.item("cmdChip_blue")->scale(), 1.0);

    w.click("playBtn"); // keeps its click
    QVERIFY(menu->isVisible());
    w.click("ytChatInput");
    QVERIFY(!menu->isVisible());

    const QList<const char*> closers = {"logList", "sendHeartBtn", "stage", "chatHeader"};
    for (const char* name : closers) {
        w.click("openCmdMenuBtn");
        QVERIFY2(menu->isVisible(), name);
        w.click(name);
        QVERIFY2(!menu->isVisible(), name);
    }
    w.click("openCmdMenuBtn");
    w.click("openCmdMenuBtn");
    QVERIFY(!menu->isVisible());
}

void TestChatViews::randomNameButtonRenamesAndLetsGoOfTheKeys()
{
    OpenWindow w; // with the title screen, where the button stands
    QVERIFY(w.window);
    w.session->library().applyImport(batchOf({{QStringLiteral("1"), 0, QStringLiteral("a"), QStringLiteral("ゲスト")}}));
    QTRY_COMPARE(w.session->chat()->feed()->rowCount(), 1);
    w.click("chatGenNameBtn");
    QVERIFY(!w.session->settings()->chatIdAsName());
    QCOMPARE(w.session->chat()->feed()->line(0).name, QStringLiteral("@jh3wl2"));
    QVERIFY(!w.item("chatGenNameBtn")->hasActiveFocus());
    w.click("chatGenNameBtn"); // made-up names follow from the ids: nothing changes
    QCOMPARE(w.session->chat()->feed()->line(0).name, QStringLiteral("@jh3wl2"));
}

QTEST_MAIN(TestChatViews)
#include "test_chat_views.moc"
