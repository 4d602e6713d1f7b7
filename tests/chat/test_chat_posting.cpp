// Posting a comment and the command menu: the posted record, trimming, the
// command field, the store order, the chat line and the read-out, and the
// chips that write the command field.
#include "chat/live_chat.h"
#include "chat_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace lumaflux;
using namespace lumaflux::test;

// Posts comments through a LiveChat and reads the outcome from the library's store, the chat feed
// and the values its hooks record. A post trims the text, takes time, user and commands from the
// hooks, stores the record, then adds a line to the feed and has the text read out. The command
// menu meets posting only in the command field: chips write it, a post reads it. Each test run
// builds a Chat of its own, so ids, versions and counters start afresh.
class TestChatPosting : public QObject {
    Q_OBJECT
private slots:
    void blankTextPostsNothing_data();
    void blankTextPostsNothing();
    void trimmingRemovesOnlyTheListedWhiteSpace_data();
    void trimmingRemovesOnlyTheListedWhiteSpace();
    void commandFieldSplitsAtEverySpace_data();
    void commandFieldSplitsAtEverySpace();
    void postedRecordFields();
    void mediaTimesRoundDown_data();
    void mediaTimesRoundDown();
    void postGoesAfterCommentsOfTheSameTimeAndNumbersAfterAnImport();
    void postShowsOnceInTheChatAndIsReadOnce();
    void postWhileScrolledAwayShowsTheJumpButton();
    void heartPostsTheHeartEmoji();
    void chipClicksWriteTheCommandField();
    void menuOpensOnlyByItsButton();
};

// A live chat over a library, with settings and media of its own.
struct Chat {
    CommentLibrary library;
    double mediaSeconds = 0;
    qint64 wallMs = 1700000000123;
    QString commandField;
    QString userId = QStringLiteral("my_user");
    bool premium = false;
    QStringList spoken;
    int laneResets = 0;
    // Must stay the last member. Members are built in declaration order and destroyed in reverse,
    // so the library and the values the hooks read exist before the chat and outlive it.
    LiveChat chat{library, hooks()};

    // The lambdas hold this and read the fields at call time, so a test can change a field between
    // two posts. For the same reason a Chat must not be copied or moved: the hooks would still
    // point to the old one.
    ChatHooks hooks()
    {
        ChatHooks h;
        h.commentTimeSeconds = [this] { return mediaSeconds; };
        h.wallClockMs = [this] { return wallMs; };
        h.commandField = [this] { return commandField; };
        h.setCommandField = [this](const QString& text) { commandField = text; };
        h.userIdField = [this] { return userId; };
        h.premium = [this] { return premium; };
        // The view is copied into a string, since the text it refers to need not outlive the call.
        h.speakPosted = [this](const CommentId&, QStringView text) { spoken << text.toString(); };
        h.resetLaneState = [this] { ++laneResets; };
        return h;
    }
    // Call it only after a post or an import: front() of an empty store is undefined.
    const Comment& only() const { return library.store().comments().front(); }
};

void TestChatPosting::blankTextPostsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("ideographic spaces") << "\u3000\u3000";
    QTest::newRow("line breaks and tabs") << "\n\t\r\n\u2028";
}

void TestChatPosting::blankTextPostsNothing()
{
    QFETCH(QString, text);
    Chat c;
    QSignalSpy changed(&c.library, &CommentLibrary::commentsChanged);
    QVERIFY(!c.chat.postNewComment(text));
    QCOMPARE(c.library.store().size(), size_t(0));
    // The version must not move either; a changed version would make the feed walk the whole store
    // again for nothing.
    QCOMPARE(c.library.store().commentsVersion(), quint64(0));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(c.chat.feed()->rowCount(), 0);
    QVERIFY(c.spoken.isEmpty());
}

void TestChatPosting::trimmingRemovesOnlyTheListedWhiteSpace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("body");
    QTest::newRow("spaces and U+3000") << "  こんにちは\u3000"
                                       << "こんにちは";
    // QString::trimmed() could not stand in here: it leaves U+FEFF, which must go, and removes
    // U+0085, which must stay.
    QTest::newRow("every listed kind") << "\t\v\f\uFEFF\u00A0\u1680\u2000\u200A\u202F\u205F\r\n\u2028\u2029x y\u3000"
                                       << "x y";
    QTest::newRow("inner spaces stay") << " a  b\nc "
                                       << "a  b\nc";
    QTest::newRow("zero-width space stays") << "\u200Bx\u200B"
                                            << "\u200Bx\u200B";
    QTest::newRow("next line U+0085 stays") << "\u0085x"
                                            << "\u0085x";
    QTest::newRow("emoji sequence") << " 👨‍👩‍👧 "
                                    << "👨‍👩‍👧";
}

void TestChatPosting::trimmingRemovesOnlyTheListedWhiteSpace()
{
    QFETCH(QString, typed);
    QFETCH(QString, body);
    QCOMPARE(trimPostText(typed), body);
}

void TestChatPosting::commandFieldSplitsAtEverySpace_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("commands");
    // An empty field does not give an empty list: it stands for the single command "184".
    QTest::newRow("empty") << "" << QStringList{"184"};
    // Empty pieces are kept, so two spaces in a row leave an empty command between the words.
    QTest::newRow("two spaces") << "ue  big" << QStringList{"ue", "", "big"};
    QTest::newRow("leading space") << " red" << QStringList{"", "red"};
    QTest::newRow("one word") << "shita" << QStringList{"shita"};
    QTest::newRow("a tab is no separator") << "ue\tred" << QStringList{"ue\tred"};
}

void TestChatPosting::commandFieldSplitsAtEverySpace()
{
    QFETCH(QString, field);
    QFETCH(QStringList, commands);
    QCOMPARE(splitCommandField(field), commands);
}

void TestChatPosting::postedRecordFields()
{
    Chat c;
    c.mediaSeconds = 3.5;
    c.commandField = QStringLiteral("ue  big");
    // An empty user field falls back to "my_user", checked below.
    c.userId.clear();
    c.premium = true;
    // Markup and entities are stored as typed; only the white space at both ends goes.
    QVERIFY(c.chat.postNewComment(QStringLiteral("  <b>太字</b> &lt; 👍🏻\u3000")));
    const Comment& posted = c.only();
    // The id is the wall clock in milliseconds as text, not as a number. The two kinds are
    // different ids even with the same digits.
    QCOMPARE(posted.id, CommentValue::text(u"1700000000123"));
    // The number is one more than the count of comments stored before the post, here 0 + 1.
    QCOMPARE(posted.no.toNumber(), 1.0);
    QCOMPARE(posted.vposMs, 3500.0);
    QCOMPARE(posted.body, u"<b>太字</b> &lt; 👍🏻");
    QCOMPARE(posted.commands.size(), size_t(3));
    QCOMPARE(posted.commands[1].textView(), u"");
    QCOMPARE(posted.userId, u"my_user");
    QVERIFY(posted.isPremium);
    // 1700000000 seconds after the epoch is 22:13:20 UTC on that day; the remaining 123 ms become
    // the fraction.
    QCOMPARE(posted.postedAt.textView(), u"2023-11-14T22:13:20.123Z");
    QVERIFY(!posted.hasLane());
    QCOMPARE(isoUtcMilliseconds(0), QStringLiteral("1970-01-01T00:00:00.000Z"));
}

void TestChatPosting::mediaTimesRoundDown_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("vposMs");
    // 12.3456 s is 12345.6 ms; rounding to nearest would give 12346, a moment not yet reached.
    QTest::newRow("12.3456 s") << 12.3456 << 12345.0;
    QTest::newRow("just under a millisecond") << 0.0009 << 0.0;
    // NaN compares false with everything, so it would break the store's order by time; it has to
    // become 0 before it is stored.
    QTest::newRow("no video yet") << double(NAN) << 0.0;
    QTest::newRow("the end of a long video") << 7199.9999 << 7199999.0;
}

void TestChatPosting::mediaTimesRoundDown()
{
    QFETCH(double, seconds);
    QFETCH(double, vposMs);
    Chat c;
    c.mediaSeconds = seconds;
    QVERIFY(c.chat.postNewComment(QStringLiteral("x")));
    QCOMPARE(c.only().vposMs, vposMs);
}

void TestChatPosting::postGoesAfterCommentsOfTheSameTimeAndNumbersAfterAnImport()
{
    Chat c;
    // With the three added at 2000 ms the order is 500, 1500, 2000 three times, 2500 and on to
    // 6500: ten comments, with the last of equal time at index 4.
    std::vector<StoredComment> items = evenlySpaced(7, 500, 1000); // 500, 1500, 2500, ...
    for (int i = 0; i < 3; ++i)
        items.push_back({QStringLiteral("same%1").arg(i), 2000});
    CommentBatch batch = batchOf(items);
    for (Comment& comment : batch.comments)
        comment.no = CommentValue::number(1000); // whatever the file numbered
    c.library.applyImport(std::move(batch));
    c.mediaSeconds = 2;
    QVERIFY(c.chat.postNewComment(QStringLiteral("mine")));
    const auto comments = c.library.store().comments();
    QCOMPARE(comments.size(), size_t(11));
    QCOMPARE(comments[4].id, CommentValue::text(u"same2"));
    QCOMPARE(comments[4].vposMs, 2000.0);
    QCOMPARE(comments[5].body, u"mine");
    // Ten comments plus one gives 11; the 1000 carried by the imported ones has no influence.
    QCOMPARE(comments[5].no.toNumber(), 11.0);
    QCOMPARE(comments[6].vposMs, 2500.0);
}

void TestChatPosting::postShowsOnceInTheChatAndIsReadOnce()
{
    Chat c;
    c.library.applyImport(batchOf(evenlySpaced(3, 0, 100)));
    ChatFeed& feed = *c.chat.feed();
    feed.updateRealtimeLog(1000);
    QCOMPARE(feed.rowCount(), 3);
    QSignalSpy changed(&c.library, &CommentLibrary::commentsChanged);
    // At 50 ms the post sorts between the first two comments in the store, yet in the feed it goes
    // to the end, as row 3.
    c.mediaSeconds = 0.05; // earlier than comments already shown
    QVERIFY(c.chat.postNewComment(QStringLiteral("  こんにちは\u3000")));
    QCOMPARE(changed.size(), 1); // the table refreshes
    QCOMPARE(c.laneResets, 1);
    QCOMPARE(c.spoken, QStringList{"こんにちは"});
    QCOMPARE(feed.rowCount(), 4);
    QCOMPARE(feed.line(3).body, QStringLiteral("こんにちは"));
    QVERIFY(feed.line(3).slideStartMs >= 0);
    QCOMPARE(feed.line(3).name, QStringLiteral("@my_user"));
    // The next frames walk the changed store again and add nothing.
    feed.updateRealtimeLog(1016);
    feed.updateRealtimeLog(1033);
    QCOMPARE(feed.rowCount(), 4);
}

void TestChatPosting::postWhileScrolledAwayShowsTheJumpButton()
{
    Chat c;
    ChatFeed& feed = *c.chat.feed();
    QSignalSpy scrolls(&feed, &ChatFeed::scrollToBottomRequested);
    // 120 px above the bottom unsticks the list, so the post must not pull the reader down; the
    // button tells of it instead.
    feed.listScrolled(120);
    QVERIFY(c.chat.postNewComment(QStringLiteral("見てない間に")));
    QCOMPARE(scrolls.size(), 0);
    QVERIFY(feed.jumpVisible());
}

void TestChatPosting::heartPostsTheHeartEmoji()
{
    Chat c;
    c.chat.sendHeart();
    QCOMPARE(c.only().body, u"❤️");
    // Two UTF-16 units: the heart U+2764 and the variation selector U+FE0F that asks for its emoji
    // form.
    QCOMPARE(c.only().body.size(), 2);
    QCOMPARE(c.only().commands.front().textView(), u"184");
}

void TestChatPosting::chipClicksWriteTheCommandField()
{
    Chat c;
    CommandMenu& menu = *c.chat.menu();
    // The first click replaces this text entirely, since the field is written from the chips and
    // not merged with what was typed.
    c.commandField = QStringLiteral("typed by hand");
    // Category, word and the field expected after the click, each building on the clicks before
    // it. Words come out in the order position, size, colour whatever was clicked first: big comes
    // after red but lands before it. Another word of a category replaces the old one, the same
    // word again clears it, and with none left the field becomes "184".
    const QList<std::tuple<const char*, const char*, const char*>> clicks = {
        {"pos", "ue", "ue"},
        {"color", "red", "ue red"},
        {"pos", "shita", "shita red"},
        {"size", "big", "shita big red"},
        {"pos", "shita", "big red"},
        {"size", "big", "red"},
        {"color", "red", "184"},
    };
    for (const auto& [category, word, field] : clicks) {
        menu.clickChip(QString::fromLatin1(category), QString::fromLatin1(word));
        QCOMPARE(c.commandField, QString::fromLatin1(field));
    }
    // One slot per category, empty when nothing is chosen; the "184" in the field is not a
    // selection.
    QCOMPARE(menu.selectedCmds(), (QStringList{"", "", ""}));

    // Typing in the field does not change the chips; the next click overwrites it.
    menu.clickChip(QStringLiteral("color"), QStringLiteral("blue"));
    c.commandField = QStringLiteral("ue");
    QVERIFY(c.chat.postNewComment(QStringLiteral("x")));
    // The post takes the field as it stands, not the chip still selected.
    QCOMPARE(c.only().commands.front().textView(), u"ue");
    menu.clickChip(QStringLiteral("size"), QStringLiteral("small"));
    // The hand-typed "ue" is gone, while blue is still selected from the earlier click.
    QCOMPARE(c.commandField, QStringLiteral("small blue"));
    // A word filed under another category is not a chip of it.
    menu.clickChip(QStringLiteral("pos"), QStringLiteral("red"));
    QCOMPARE(c.commandField, QStringLiteral("small blue"));
}

void TestChatPosting::menuOpensOnlyByItsButton()
{
    Chat c;
    CommandMenu& menu = *c.chat.menu();
    QVERIFY(!menu.isOpen());
    menu.toggle();
    QVERIFY(menu.isOpen());
    menu.clickChip(QStringLiteral("pos"), QStringLiteral("ue"));
    // Choosing a chip leaves the menu open, so several categories can be set in one go.
    QVERIFY(menu.isOpen());
    menu.toggle();
    QVERIFY(!menu.isOpen());
    const QVariantList categories = CommandMenu::categories();
    QCOMPARE(categories.size(), 3);
    QCOMPARE(categories[2].toMap().value("label").toString(), QStringLiteral("カラー (どれか1つ)"));
    // The order is part of the check, as the lists are compared item by item.
    QCOMPARE(categories[2].toMap().value("chips").toStringList(),
        (QStringList{"red", "blue", "green", "yellow", "purple", "black"}));
}

// Runs with a QCoreApplication and no window system, so these tests also work on a machine without
// a display.
QTEST_GUILESS_MAIN(TestChatPosting)
#include "test_chat_posting.moc"
