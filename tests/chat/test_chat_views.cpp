// The chat panel in the real window, offscreen: lines follow the feed at the
// bottom, the jump button, plain-text lines with badges, posting with Enter,
// and the command menu's opening and closing clicks.
#include "chat_test_support.h"
#include "emoji/colour_emoji_face.h"
#include "open_window.h"

#include <algorithm>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_UiPlugin)

using namespace lumaflux;
using namespace lumaflux::test;

class TestChatViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyPageLook(); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qt/qml/Lumaflux/"))); }
    void linesFollowPlaybackAtTheBottom();
    void everyFrameOfAStormShowsTheNewestLinesInOrder_data();
    void everyFrameOfAStormShowsTheNewestLinesInOrder();
    void resizingKeepsTheListAtTheBottom();
    void resizingDuringAStormKeepsTheListAtTheBottom();
    void scrolledAwayTheViewStaysAndTheJumpButtonBringsItBack();
    void linesShowTextsLiterallyWithTheirBadges();
    void enterPostsAndTheShortcutsStandBack();
    void theInputKeepsEmojiWholeOnOneLine();
    void commandMenuOpensAndClosesByClicks();
    void randomNameButtonRenamesAndLetsGoOfTheKeys();
    void thePreviewScrollsAndItsBadgeFollowsTheName();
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

// One chat line as a frame draws it, in the list's coordinates.
struct DrawnLine {
    int row = 0;    // 0: the newest line
    double top = 0; // where the list lays it out
    double bottom = 0;
    double drop = 0; // how far the slide-in draws it below its place
    double opacity = 1;
    QString body;
};

// The lines the list has laid out, newest first, as the next frame draws them.
static QList<DrawnLine> drawnLines(ChatWindow& w)
{
    QQuickItem* list = w.list();
    const double contentY = list->property("contentY").toDouble();
    QList<DrawnLine> lines;
    for (int row = 0; row < w.feed().rowCount(); ++row) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        if (!item)
            continue;
        DrawnLine line;
        line.row = row;
        line.top = item->y() - contentY;
        line.bottom = line.top + item->height();
        line.drop = 22 * (1 - item->property("slide").toDouble());
        line.opacity = item->opacity();
        line.body = item->property("body").toString();
        if (line.bottom > 0 && line.top < list->height())
            lines << line;
    }
    return lines;
}

// What is wrong with a frame of a list that follows the newest line, or an
// empty text: lines out of order or with the wrong text, gaps, overlaps, a
// bottom that is not the newest line, faint lines above newer ones.
static QString faultOfFrame(ChatWindow& w)
{
    const QList<DrawnLine> lines = drawnLines(w);
    if (w.feed().rowCount() == 0)
        return {};
    if (lines.isEmpty())
        return QStringLiteral("no line in view");
    const double height = w.list()->height();
    const bool overflowing = w.list()->property("overflowing").toBool();
    if (lines.front().row != 0)
        return QStringLiteral("the newest line is not in view");
    // A list that overflows ends 8 px below its newest line; a shorter one
    // starts 8 px above its oldest.
    if (overflowing && qAbs(lines.front().bottom - (height - 8)) > 0.5)
        return QStringLiteral("the newest line ends at %1, not 8 px above the bottom (%2)")
            .arg(lines.front().bottom)
            .arg(height);
    if (!overflowing && qAbs(lines.back().top - 8) > 0.5)
        return QStringLiteral("the oldest line starts at %1, not 8 px below the top").arg(lines.back().top);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DrawnLine& line = lines[i];
        if (line.body != w.feed().line(w.feed().rowOfLine(line.row)).body)
            return QStringLiteral("row %1 shows another line's text").arg(line.row);
        if (i == 0)
            continue;
        const DrawnLine& below = lines[i - 1];
        if (line.row != below.row + 1)
            return QStringLiteral("row %1 follows row %2").arg(line.row).arg(below.row);
        if (qAbs(line.bottom - below.top) > 0.5)
            return QStringLiteral("a gap of %1 px above row %2").arg(below.top - line.bottom).arg(below.row);
        if (line.bottom + line.drop > below.top + below.drop + 0.5)
            return QStringLiteral("row %1 is drawn over row %2").arg(line.row).arg(below.row);
        if (line.opacity < 1 && below.opacity == 1)
            return QStringLiteral("row %1 is faint above the opaque row %2").arg(line.row).arg(below.row);
    }
    if (overflowing && lines.back().top > 0.5)
        return QStringLiteral("the top %1 px are empty").arg(lines.back().top);
    // Lines still fading in leave the list blank where they stand: only a
    // few of the newest may.
    const auto faint = std::count_if(lines.cbegin(), lines.cend(), [](const DrawnLine& l) { return l.opacity < 0.9; });
    if (faint > ChatFeed::kMostArrivalsToSlide)
        return QStringLiteral("%1 lines are faint").arg(faint);
    return {};
}

// Drives the feed as the frame loop does, once per frame of the window with
// the frame time keeping pace with the clock, and checks each frame right
// after the feed, which is what the frame then draws.
struct FrameDrivenFeed {
    ChatWindow& w;
    QElapsedTimer clock;
    QString fault;
    int frames = 0;
    int slidInStorm = 0; // batches that slid in once the storm was under way
    qint64 firstArrival = -1;
    QMetaObject::Connection connection;

    explicit FrameDrivenFeed(ChatWindow& window) : w(window)
    {
        w.session->renderer().setPlaceOnly(true); // the window's own frames leave the feed alone
        clock.start();
        w.feed().setClock([this] { return double(clock.elapsed()); });
        connection = QObject::connect(w.window, &QQuickWindow::afterAnimating, w.window, [this] { frame(); });
        w.window->update();
    }
    ~FrameDrivenFeed()
    {
        QObject::disconnect(connection);
        w.feed().setClock({});
    }
    void frame()
    {
        const qint64 now = clock.elapsed();
        w.feed().updateRealtimeLog(double(now));
        ++frames;
        if (firstArrival < 0 && w.feed().rowCount() > 0)
            firstArrival = now;
        if (firstArrival >= 0 && now - firstArrival > 600 && w.feed().lastSlideStartMs() >= double(now))
            ++slidInStorm;
        if (fault.isEmpty() && !(fault = faultOfFrame(w)).isEmpty())
            fault = QStringLiteral("frame %1 at %2x%3, %4 lines: %5")
                        .arg(frames)
                        .arg(w.window->width())
                        .arg(w.window->height())
                        .arg(w.feed().rowCount())
                        .arg(fault);
        if (fault.isEmpty() && (!w.feed().chatStick() || w.feed().jumpVisible()))
            fault = QStringLiteral("frame %1: the list let go of the bottom").arg(frames);
        w.window->update(); // the next frame comes at once, as during playback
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

// Comments arriving at a steady rate, pushed through the feed once per frame
// of the window as the frame loop does, the frame time keeping pace with the
// clock. Every frame must show the newest lines at the bottom, in order,
// without gaps or overlaps, with only a few of the newest fading in; in a
// storm, once it is under way, the lines appear in place.
void TestChatViews::everyFrameOfAStormShowsTheNewestLinesInOrder_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<bool>("storm");
    QTest::newRow("30 a second") << 30.0 << false;
    QTest::newRow("120 a second") << 120.0 << true;
    QTest::newRow("330 a second") << 330.0 << true;
}

void TestChatViews::everyFrameOfAStormShowsTheNewestLinesInOrder()
{
    QFETCH(double, perSecond);
    QFETCH(bool, storm);
    ChatWindow w;
    QVERIFY(w.window);
    const double spanMs = 3000;
    FrameDrivenFeed frames(w);
    w.session->library().applyImport(batchOf(realisticComments(int(perSecond * spanMs / 1000), spanMs)));
    QTRY_VERIFY_WITH_TIMEOUT(frames.clock.elapsed() > spanMs + 300, int(spanMs) + 5000);
    QVERIFY2(frames.fault.isEmpty(), qPrintable(frames.fault));
    QVERIFY2(frames.frames > 10, qPrintable(QString::number(frames.frames)));
    if (storm)
        QCOMPARE(frames.slidInStorm, 0);
    QCOMPARE(w.feed().rowCount(), std::min(ChatFeed::LOG_DOM_CAP, int(perSecond * spanMs / 1000)));
}

// A window resized, maximised or put to full screen keeps the list at its
// bottom: the list has not been scrolled, so no jump button either.
void TestChatViews::resizingKeepsTheListAtTheBottom()
{
    ChatWindow w;
    QVERIFY(w.window);
    std::vector<StoredComment> items = realisticComments(200, 1000);
    for (StoredComment& item : items)
        item.vposMs -= 1000; // all due at once, without a video
    w.session->library().applyImport(batchOf(items));
    QTRY_VERIFY(w.lines().contains(199));
    int posted = 0;
    for (const QSize size : {QSize(1600, 1000), QSize(1000, 640), QSize(1920, 1080), QSize(1280, 720)}) {
        w.window->resize(size);
        QTRY_COMPARE(w.window->size(), size);
        QTest::qWait(100);
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QVERIFY2(w.feed().chatStick(), qPrintable(at));
        QVERIFY2(!w.item("chatJumpBtn")->isVisible(), qPrintable(at));
        QVERIFY2(faultOfFrame(w).isEmpty(), qPrintable(at + u' ' + faultOfFrame(w)));
        // New lines come into view.
        QVERIFY(w.session->chat()->postNewComment(QStringLiteral("サイズ変更のあと %1").arg(++posted)));
        QTRY_VERIFY2(faultOfFrame(w).isEmpty() && w.lines().contains(w.feed().rowCount() - 1), qPrintable(at));
        QVERIFY2(!w.item("chatJumpBtn")->isVisible(), qPrintable(at));
    }

    // Full screen: the panel leaves the layout while lines keep coming, and
    // comes back at the bottom.
    w.session->stage()->fullscreenStateChanged(true);
    w.window->resize(1920, 1080);
    QTRY_VERIFY(!w.item("chatPanel")->isVisible());
    for (int i = 0; i < 20; ++i)
        QVERIFY(w.session->chat()->postNewComment(QStringLiteral("全画面の間に %1").arg(i)));
    QTest::qWait(50);
    w.session->stage()->fullscreenStateChanged(false);
    w.window->resize(1280, 720);
    QTRY_VERIFY(w.item("chatPanel")->isVisible());
    QTRY_VERIFY2(faultOfFrame(w).isEmpty() && w.lines().contains(w.feed().rowCount() - 1), qPrintable(faultOfFrame(w)));
    QVERIFY(w.feed().chatStick());
    QVERIFY(!w.item("chatJumpBtn")->isVisible());
}

// The window grows and shrinks while a storm goes on: every frame still ends
// with the newest line.
void TestChatViews::resizingDuringAStormKeepsTheListAtTheBottom()
{
    ChatWindow w;
    QVERIFY(w.window);
    FrameDrivenFeed frames(w);
    w.session->library().applyImport(batchOf(realisticComments(1200, 4000)));
    for (const QSize size : {QSize(1000, 640), QSize(1600, 900), QSize(1920, 1080), QSize(1280, 720)}) {
        QTest::qWait(700);
        w.window->resize(size);
    }
    QTRY_VERIFY_WITH_TIMEOUT(frames.clock.elapsed() > 4300, 9000);
    QVERIFY2(frames.fault.isEmpty(), qPrintable(frames.fault));
    QVERIFY(w.feed().chatStick());
    QVERIFY(!w.item("chatJumpBtn")->isVisible());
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
        QVERIFY(shown->property("textFormat").isValid());
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(shown->property("text").toString(), text);
    }
    QVERIFY(w.part(first, "chatText")->inherits("lumaflux::CommentText"));
    QVERIFY(w.part(first, "chatName")->inherits("lumaflux::CommentText"));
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
    QCOMPARE(w.part(first, "chatText")->property("firstLineIndent").toDouble(), badge->x() + 16 + 8);
    QCOMPARE(w.part(first, "chatText")->y(), 0.0);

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

// The chat input is one line whose emoji sequences stay whole while typed:
// each is one glyph of the colour face, not a white flag beside a rainbow.
// A pasted line break becomes a space, and a long text scrolls to keep the
// cursor inside the field.
void TestChatViews::theInputKeepsEmojiWholeOnOneLine()
{
    if (colourEmojiFace().isEmpty())
        QSKIP("no colour emoji face is installed (fonts-noto-color-emoji)");
    ChatWindow w;
    QVERIFY(w.window);
    QQuickItem* input = w.item("ytChatInput");
    w.click("ytChatInput");
    QTest::sendKeyEvent(
        QTest::Click, w.window, Qt::Key_unknown, QStringLiteral("虹🏳️‍🌈と👩🏽‍💻！"), {});
    QCOMPARE(input->property("text").toString(), QStringLiteral("虹🏳️‍🌈と👩🏽‍💻！"));

    QQuickItem* editor = nullptr;
    for (QQuickItem* child : input->findChildren<QQuickItem*>())
        if (child->inherits("QQuickTextEdit"))
            editor = child;
    QVERIFY(editor);
    const QTextDocument* document = editor->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    QCOMPARE(document->blockCount(), 1);
    int colourGlyphs = 0;
    for (const QGlyphRun& run : document->firstBlock().layout()->lineAt(0).glyphRuns())
        if (run.rawFont().familyName() == colourEmojiFace())
            colourGlyphs += int(run.glyphIndexes().size());
    QCOMPARE(colourGlyphs, 2);

    input->setProperty("text", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("一行目\n二行目\r\n三行目"));
    QTest::keyClick(w.window, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input->property("text").toString(), QStringLiteral("一行目 二行目 三行目"));
    QCOMPARE(document->blockCount(), 1);
    QTest::keyClick(w.window, Qt::Key_Return);
    QCOMPARE(w.session->library().store().comments().back().body, u"一行目 二行目 三行目");

    QTest::sendKeyEvent(QTest::Click, w.window, Qt::Key_unknown, QStringLiteral("コメント🎉").repeated(40), {});
    const QRectF cursor = editor->mapRectToItem(input, editor->property("cursorRectangle").toRectF());
    QVERIFY2(cursor.left() >= 0 && cursor.right() <= input->width() + 1,
        qPrintable(QStringLiteral("cursor at %1 in a field %2 wide").arg(cursor.left()).arg(input->width())));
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
    // Only a left click is a click: right and middle presses leave it open.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        for (const char* name : {"logList", "stage", "ytChatInput"}) {
            QQuickItem* target = w.item(name);
            QTest::mouseClick(
                w.window, button, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
            QVERIFY2(menu->isVisible(), name);
        }
    }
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

// A user id too long for one line: the preview's name wraps, the badge and
// the text follow the end of its last line, and the 110 px box scrolls its
// line instead of spilling it over the comment table.
void TestChatViews::thePreviewScrollsAndItsBadgeFollowsTheName()
{
    OpenWindow w; // with the title screen
    QVERIFY(w.window);
    w.session->settings()->setMyUserId(QStringLiteral("a_very_long_user_id_that_is_never_shortened_").repeated(10));
    w.session->settings()->setMyPremium(true);
    QQuickItem* name = w.item("previewName");
    QQuickItem* badge = w.item("previewBadge");
    QQuickItem* body = w.item("previewText");
    QTRY_VERIFY(name->property("lineCount").toInt() >= 3);
    QTRY_VERIFY(badge->isVisible());
    const double lineStep = 13 * 1.45;
    const double lastRow = name->height() - lineStep;
    QCOMPARE(badge->x(), name->property("lastLineEnd").toDouble() + 4);
    QCOMPARE(badge->y(), lastRow + (lineStep - 16) / 2 - 1);
    QCOMPARE(body->y(), lastRow);
    QCOMPARE(body->property("firstLineIndent").toDouble(), badge->x() + 16 + 8);

    QQuickItem* box = w.item("chatPreviewBox");
    QQuickItem* scroller = w.item("chatPreviewScroller");
    QCOMPARE(box->height(), 110.0);
    QVERIFY(scroller->clip());
    QVERIFY(scroller->property("contentHeight").toDouble() > scroller->height());
    // The title card scrolls the box into view; the wheel over the box then
    // scrolls the box alone.
    QQuickItem* card = box->parentItem();
    while (card && !card->inherits("QQuickFlickable"))
        card = card->parentItem();
    QVERIFY(card);
    QQuickItem* cardContent = card->property("contentItem").value<QQuickItem*>();
    card->setProperty("contentY", box->mapToItem(cardContent, QPointF(0, 0)).y() - 200);
    QTRY_VERIFY(box->mapToScene(QPointF(0, box->height())).y() < w.window->height());
    if (qEnvironmentVariableIsSet("LUMAFLUX_SAVE_LOOKS"))
        w.window->grabWindow().save(QStringLiteral("preview_long_id.png"));
    const double cardY = card->property("contentY").toDouble();
    const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    QWheelEvent wheel(centre, w.window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.window, &wheel);
    QTRY_VERIFY(scroller->property("contentY").toDouble() > 0);
    QCOMPARE(card->property("contentY").toDouble(), cardY);
}

QTEST_MAIN(TestChatViews)
#include "test_chat_views.moc"
