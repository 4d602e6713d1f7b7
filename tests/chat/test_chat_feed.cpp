// The chat feed as the frame loop drives it: batches, jumps back, the cap,
// duplicate ids, store changes, the name mode, and sticking to the bottom.
#include "chat/chat_feed.h"
#include "chat/slide_in.h"
#include "chat_test_support.h"

#include <QColor>
#include <QSignalSpy>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

class TestChatFeed : public QObject {
    Q_OBJECT
private slots:
    void forwardJumpArrivesAsOneBatchWithTheNewestSixSliding();
    void jumpBackRebuildsOnlyBeyondThreeHundredMs_data();
    void jumpBackRebuildsOnlyBeyondThreeHundredMs();
    void rebuildOverManyCommentsKeepsTheNewest500();
    void singleArrivalsPastTheCapDropTheOldest();
    void idsAreLoggedByKindAndValue();
    void storeChangesRestartTheWalkWithoutSecondLines();
    void restartForgetsEverything();
    void pausedFramesChangeNothing();
    void stickingAndTheJumpButton();
    void namesFollowTheModeInPlace();
    void slideInFollowsTheTimingCurve();
    void slideInsGiveWayToAStorm_data();
    void slideInsGiveWayToAStorm();
    void linesPutInPlaceEndTheSlidesAboveThem();
    void aSlowFrameKeepsTheStormInPlace();
};

struct Feed {
    CommentStore store;
    bool idAsName = true;
    ChatFeed feed{store, [this] { return idAsName; }};
    explicit Feed(const std::vector<StoredComment>& items) { store.replaceAll(batchOf(items)); }
    QStringList bodies() const
    {
        QStringList list;
        for (int i = 0; i < feed.rowCount(); ++i)
            list << feed.line(i).body;
        return list;
    }
};

void TestChatFeed::forwardJumpArrivesAsOneBatchWithTheNewestSixSliding()
{
    Feed f(evenlySpaced(201, 0, 100)); // 0 ms to 20 s
    QSignalSpy inserts(&f.feed, &QAbstractItemModel::rowsInserted);
    f.feed.updateRealtimeLog(0); // a comment exactly at the frame time is due
    QCOMPARE(f.feed.rowCount(), 1);
    f.feed.updateRealtimeLog(10000);
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(f.feed.rowCount(), 101);
    QCOMPARE(f.feed.line(1).body, QStringLiteral("コメント1 (´・ω・`) 👍🏻"));
    QCOMPARE(f.feed.line(100).time, QStringLiteral("00:10"));
    for (int row = 1; row <= 100; ++row)
        QCOMPARE(f.feed.line(row).slideStartMs >= 0, row > 94);
}

void TestChatFeed::jumpBackRebuildsOnlyBeyondThreeHundredMs_data()
{
    QTest::addColumn<double>("backTo");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("back 100 ms") << 4900.0 << false;
    QTest::newRow("back exactly 300 ms") << 4700.0 << false;
    QTest::newRow("back 300.5 ms") << 4699.5 << true;
    QTest::newRow("back to the start") << 0.0 << true;
}

void TestChatFeed::jumpBackRebuildsOnlyBeyondThreeHundredMs()
{
    QFETCH(double, backTo);
    QFETCH(bool, rebuilt);
    Feed f(evenlySpaced(100, 0, 100));
    f.feed.updateRealtimeLog(5000);
    QCOMPARE(f.feed.rowCount(), 51);
    QSignalSpy resets(&f.feed, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&f.feed, &QAbstractItemModel::rowsInserted);
    f.feed.updateRealtimeLog(backTo);
    QCOMPARE(resets.size(), rebuilt ? 1 : 0);
    // Rebuilt in the same frame, as one batch, up to the new time.
    QCOMPARE(inserts.size(), rebuilt ? 1 : 0);
    QCOMPARE(f.feed.rowCount(), rebuilt ? int(backTo / 100) + 1 : 51);
}

void TestChatFeed::rebuildOverManyCommentsKeepsTheNewest500()
{
    Feed f(evenlySpaced(1200, 0, 5));
    f.feed.updateRealtimeLog(10000);
    QCOMPARE(f.feed.rowCount(), 500);
    QCOMPARE(f.feed.loggedCount(), 1200);
    QCOMPARE(f.feed.line(0).body.section(u' ', 0, 0), QStringLiteral("コメント700"));
    QCOMPARE(f.feed.line(499).body.section(u' ', 0, 0), QStringLiteral("コメント1199"));
    // The 700 without lines are logged all the same: nothing comes later.
    QSignalSpy inserts(&f.feed, &QAbstractItemModel::rowsInserted);
    f.feed.updateRealtimeLog(10100);
    f.feed.updateRealtimeLog(20000);
    QCOMPARE(inserts.size(), 0);
}

void TestChatFeed::singleArrivalsPastTheCapDropTheOldest()
{
    Feed f(evenlySpaced(501, 0, 10));
    for (int i = 0; i < 501; ++i)
        f.feed.updateRealtimeLog(i * 10);
    QCOMPARE(f.feed.rowCount(), 500);
    QCOMPARE(f.feed.line(0).body.section(u' ', 0, 0), QStringLiteral("コメント1"));
    QCOMPARE(f.feed.line(499).body.section(u' ', 0, 0), QStringLiteral("コメント500"));
}

void TestChatFeed::idsAreLoggedByKindAndValue()
{
    Feed f({{QStringLiteral("7"), 10, QStringLiteral("first")}, {QStringLiteral("7"), 20, QStringLiteral("same id")},
        {QStringLiteral("5"), 30, QStringLiteral("text 5")},
        {QStringLiteral("5"), 40, QStringLiteral("number 5"), QStringLiteral("user"), true}});
    f.feed.updateRealtimeLog(15);
    f.feed.updateRealtimeLog(100);
    QCOMPARE(f.bodies(), (QStringList{"first", "text 5", "number 5"}));
}

void TestChatFeed::storeChangesRestartTheWalkWithoutSecondLines()
{
    Feed f(evenlySpaced(10, 0, 100));
    f.feed.updateRealtimeLog(450);
    QCOMPARE(f.feed.logPointer(), size_t(5));
    NewComment post;
    post.id = QStringLiteral("1700000000000");
    post.vposMs = 200;
    post.body = QStringLiteral("posted");
    f.store.addComment(post);
    f.feed.markLogged(CommentValue::text(post.id)); // posting logs its comment itself
    QSignalSpy inserts(&f.feed, &QAbstractItemModel::rowsInserted);
    f.feed.updateRealtimeLog(460);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(f.feed.logPointer(), size_t(6)); // walked again from the start
    f.feed.updateRealtimeLog(520);
    QCOMPARE(f.feed.rowCount(), 6);
}

void TestChatFeed::restartForgetsEverything()
{
    Feed f(evenlySpaced(10, 0, 100));
    f.feed.updateRealtimeLog(900);
    f.feed.listScrolled(100);
    f.feed.restartLog();
    QCOMPARE(f.feed.rowCount(), 0);
    QCOMPARE(f.feed.loggedCount(), 0);
    QVERIFY(f.feed.chatStick());
    // The same frame time as before: the walk starts over and every comment comes again.
    f.store.replaceAll(batchOf(evenlySpaced(3, 0, 100)));
    f.feed.updateRealtimeLog(900);
    QCOMPARE(f.feed.rowCount(), 3);
}

void TestChatFeed::pausedFramesChangeNothing()
{
    Feed f(evenlySpaced(10, 0, 100));
    f.feed.updateRealtimeLog(450);
    QSignalSpy anySignal(&f.feed, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserts(&f.feed, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&f.feed, &QAbstractItemModel::modelReset);
    QSignalSpy scrolls(&f.feed, &ChatFeed::scrollToBottomRequested);
    for (int i = 0; i < 5; ++i)
        f.feed.updateRealtimeLog(450);
    QCOMPARE(inserts.size() + resets.size() + scrolls.size() + anySignal.size(), 0);
    QCOMPARE(f.feed.rowCount(), 5);
}

void TestChatFeed::stickingAndTheJumpButton()
{
    Feed f(evenlySpaced(10, 0, 100));
    QSignalSpy scrolls(&f.feed, &ChatFeed::scrollToBottomRequested);
    f.feed.updateRealtimeLog(100);
    QCOMPARE(scrolls.size(), 1); // stuck: new lines scroll the list
    QVERIFY(f.feed.chatStick());

    f.feed.listScrolled(32); // 32 px above the bottom: scrolled away
    QVERIFY(!f.feed.chatStick());
    QVERIFY(!f.feed.jumpVisible()); // scrolling alone never shows the button
    f.feed.updateRealtimeLog(200);
    QCOMPARE(scrolls.size(), 1); // the view stays
    QVERIFY(f.feed.jumpVisible());

    f.feed.listScrolled(31.5); // back near the bottom
    QVERIFY(f.feed.chatStick());
    QVERIFY(!f.feed.jumpVisible());

    f.feed.listScrolled(200);
    f.feed.updateRealtimeLog(300);
    QVERIFY(f.feed.jumpVisible());
    f.feed.scrollChatToBottom(); // the button's click
    QCOMPARE(scrolls.size(), 2);
    QVERIFY(f.feed.chatStick());
    QVERIFY(!f.feed.jumpVisible());
}

void TestChatFeed::namesFollowTheModeInPlace()
{
    Feed f({{QStringLiteral("1"), 0, QStringLiteral("a"), QStringLiteral("my_user")},
        {QStringLiteral("2"), 0, QStringLiteral("b"), QStringLiteral("ゲスト")}});
    f.feed.updateRealtimeLog(0);
    QSignalSpy changes(&f.feed, &QAbstractItemModel::dataChanged);
    f.idAsName = false;
    f.feed.refreshChatNames();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.feed.line(0).name, QStringLiteral("@al8eno"));
    QCOMPARE(f.feed.line(1).letter, QStringLiteral("J"));
    QCOMPARE(f.feed.data(f.feed.index(0), ChatFeed::NameRole).toString(), QStringLiteral("@jh3wl2")); // newest first
    QCOMPARE(f.feed.data(f.feed.index(f.feed.rowOfLine(1)), ChatFeed::AvatarColorRole).value<QColor>(),
        QColor::fromHslF(292 / 360.0, 0.69, 0.45));
    f.idAsName = true;
    f.feed.refreshChatNames();
    QCOMPARE(f.feed.line(1).name, QStringLiteral("@ゲスト"));
    QCOMPARE(f.feed.line(1).letter, QStringLiteral("ゲ"));
}

void TestChatFeed::slideInFollowsTheTimingCurve()
{
    // The style sheet's "ease" curve at half time, and a straight line.
    QVERIFY(qAbs(cubicBezierAt(0.25, 0.1, 0.25, 1, 0.5) - 0.8024033877) < 1e-6);
    QVERIFY(qAbs(cubicBezierAt(0, 0, 1, 1, 0.37) - 0.37) < 1e-6);
    QCOMPARE(slideInProgress(-5), 0.0);
    QCOMPARE(slideInProgress(0), 0.0);
    QCOMPARE(slideInProgress(280), 1.0);
    QCOMPARE(slideInProgress(1000), 1.0);
    double last = 0;
    for (double ms = 10; ms < 280; ms += 10) {
        const double p = slideInProgress(ms);
        QVERIFY(p > last);
        last = p;
    }
    QVERIFY(slideInProgress(140) > 0.9); // a fast start and a long settle

    Feed f(evenlySpaced(3, 0, 100));
    f.feed.updateRealtimeLog(500);
    const double start = f.feed.line(2).slideStartMs;
    QCOMPARE(f.feed.lastSlideStartMs(), start);
    QCOMPARE(f.feed.slideProgress(start, start + 280), 1.0);
    QCOMPARE(f.feed.slideProgress(-1, 0), 1.0);
}

// Comments at a steady rate, one call per frame at 60 frames a second: lines
// slide in while a slide-in can be seen, and appear in place when so many
// arrive that every line in view would be fading in at once.
void TestChatFeed::slideInsGiveWayToAStorm_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<bool>("slide");
    QTest::newRow("30 a second") << 30.0 << true;
    QTest::newRow("60 a second") << 60.0 << false;
    QTest::newRow("330 a second") << 330.0 << false;
}

void TestChatFeed::slideInsGiveWayToAStorm()
{
    QFETCH(double, perSecond);
    QFETCH(bool, slide);
    Feed f(evenlySpaced(int(perSecond * 3), 0, 1000 / perSecond));
    double now = 0;
    f.feed.setClock([&now] { return now; });
    int slid = 0;
    int inPlace = 0;
    for (int frame = 0; frame <= 180; ++frame) {
        now = frame * 1000.0 / 60;
        const int before = f.feed.rowCount();
        f.feed.updateRealtimeLog(now);
        if (now < 1000) // settled after a second
            continue;
        for (int i = before; i < f.feed.rowCount(); ++i)
            (f.feed.line(i).slideStartMs >= 0 ? slid : inPlace) += 1;
    }
    QVERIFY(slid + inPlace > 50);
    QCOMPARE(slid, slide ? slid + inPlace : 0);
}

// A line that appears in place would be drawn over by a line above it that
// is still sliding (22 px low at first): those slides end at once.
void TestChatFeed::linesPutInPlaceEndTheSlidesAboveThem()
{
    Feed f(evenlySpaced(30, 0, 10));
    double now = 1000;
    f.feed.setClock([&now] { return now; });
    f.feed.updateRealtimeLog(20); // three lines slide in
    QCOMPARE(f.feed.line(2).slideStartMs, 1000.0);
    QSignalSpy changes(&f.feed, &QAbstractItemModel::dataChanged);
    now += 50;
    f.feed.updateRealtimeLog(120); // ten more: the newest six slide, four stand in place
    QCOMPARE(changes.size(), 1);
    // The old three, told before the new lines go in: rows 0 to 2 then.
    QCOMPARE(changes.front().at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changes.front().at(1).value<QModelIndex>().row(), 2);
    for (int i = 0; i < 13; ++i)
        QCOMPARE(f.feed.line(i).slideStartMs, i >= 7 ? 1050.0 : -1.0);
    // A slide that has run its course is left alone.
    now += 300;
    f.feed.updateRealtimeLog(290);
    QCOMPARE(changes.size(), 1);
}

// Slow frames in a storm bring large batches: they appear in place. Long
// after, a single post slides in.
void TestChatFeed::aSlowFrameKeepsTheStormInPlace()
{
    Feed f(evenlySpaced(340, 0, 5)); // 200 a second for 1.7 s
    double now = 0;
    f.feed.setClock([&now] { return now; });
    for (; now <= 500; now += 1000.0 / 60)
        f.feed.updateRealtimeLog(now);
    // The first slow frame follows a small batch and may slide its newest
    // lines in; the next follows the first.
    for (int slow = 0; slow < 3; ++slow) {
        now += 400; // 80 comments at once
        f.feed.updateRealtimeLog(now);
        if (slow > 0)
            QCOMPARE(f.feed.line(f.feed.rowCount() - 1).slideStartMs, -1.0);
    }
    QCOMPARE(f.feed.rowCount(), 340);
    now += 3000; // a pause, then a post
    f.feed.updateRealtimeLog(now);
    const Comment posted = f.store.comments().back();
    const Comment* batch[] = {&posted};
    f.feed.addLogBatch(batch);
    QCOMPARE(f.feed.line(f.feed.rowCount() - 1).slideStartMs, now);
}

QTEST_GUILESS_MAIN(TestChatFeed)
#include "test_chat_feed.moc"
