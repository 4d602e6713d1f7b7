// The comment table: search rules, the 300-row cap and the counts.
#include "comments/search_text.h"
#include "player/comment_table_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumaflux;

// Fills a CommentStore by hand, builds a CommentTableModel over it and checks which rows and
// counts come out, then checks the two text helpers, one for cell text and one for lower-casing,
// on their own. The model reads the store when it is refreshed, through setSearchText or
// renderTable, so each model test adds its comments, refreshes and only then reads rows. The
// lower-casing cases live in a data function that feeds one test body row by row.
class TestCommentTable : public QObject {
    Q_OBJECT
private slots:
    void searchMatchesBodyOrUserIdIgnoringCase();
    void showsAtMost300RowsButCountsAll();
    void cellsShowWhiteSpaceAsSingleSpaces();
    void lowerCasingIsFullAndLanguageIndependent_data();
    void lowerCasingIsFullAndLanguageIndependent();
};

// The body doubles as the id, so bodies within one store should differ. The time is in
// milliseconds, and the fixed commands are what the commands column joins into "ue red".
static void add(CommentStore& store, const QString& body, const QString& user, double time)
{
    NewComment c;
    c.id = body;
    c.vposMs = time;
    c.body = body;
    c.userId = user;
    c.commands = {QStringLiteral("ue"), QStringLiteral("red")};
    store.addComment(c);
}

void TestCommentTable::searchMatchesBodyOrUserIdIgnoringCase()
{
    CommentStore store;
    add(store, QStringLiteral("xabcx"), QStringLiteral("u1"), 3000);
    add(store, QStringLiteral("other"), QStringLiteral("Abc"), 1000);
    add(store, QStringLiteral("nothing"), QStringLiteral("u2"), 2000);
    CommentTableModel table(store);
    QCOMPARE(table.totalCount(), 0); // not refreshed at start

    QSignalSpy counts(&table, &CommentTableModel::countsChanged);
    // "xabcx" matches by its body and "other" by its user id "Abc"; "nothing" matches by neither,
    // which leaves 2 of 3.
    table.setSearchText(QStringLiteral("ABC"));
    // The total and the visible count both change here, yet one refresh signals them once.
    QCOMPARE(counts.count(), 1);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.totalCount(), 3);
    QCOMPARE(table.visibleCount(), 2);
    // Store order (time order), not match order.
    QCOMPARE(table.data(table.index(0), CommentTableModel::UserIdRole).toString(), QStringLiteral("Abc"));
    QCOMPARE(table.data(table.index(0), CommentTableModel::TimeTextRole).toString(), QStringLiteral("00:01"));
    QCOMPARE(table.data(table.index(1), CommentTableModel::CommandsRole).toString(), QStringLiteral("ue red"));
    // These are positions in the time-sorted store: 1000 ms is 0, 2000 ms is 1 and 3000 ms is 2,
    // so the matches are 0 and 2.
    QCOMPARE(store.filteredComments(), (std::vector<size_t>{0, 2}));

    // The search text is not trimmed.
    table.setSearchText(QStringLiteral(" abc"));
    QCOMPARE(table.visibleCount(), 0);

    // A post followed by a refresh shows up.
    add(store, QStringLiteral("ABCD"), QStringLiteral("u3"), 500);
    table.setSearchText(QStringLiteral("abc"));
    QCOMPARE(table.visibleCount(), 3);
    QCOMPARE(table.data(table.index(0), CommentTableModel::BodyRole).toString(), QStringLiteral("ABCD"));
}

void TestCommentTable::showsAtMost300RowsButCountsAll()
{
    CommentStore store;
    // Times fall from 301 ms to 1 ms as i rises, so the last one added, c300, must come out first.
    for (int i = 0; i < 301; ++i)
        add(store, QStringLiteral("c%1").arg(i), QStringLiteral("u"), 301 - i);
    // Has no "c" in its body or user id, so the later search drops just this one: 302 becomes 301.
    add(store, QStringLiteral("zzz"), QStringLiteral("q"), 10000);
    CommentTableModel table(store);
    table.renderTable();
    QCOMPARE(table.rowCount(), 300);
    QCOMPARE(table.visibleCount(), 302);
    QCOMPARE(table.totalCount(), 302);
    QCOMPARE(table.data(table.index(0), CommentTableModel::BodyRole).toString(), QStringLiteral("c300")); // earliest
    table.setSearchText(QStringLiteral("c"));
    QCOMPARE(table.rowCount(), 300);
    QCOMPARE(table.visibleCount(), 301);
    // Rows end at 299; a match beyond the cap must give no data, even though it is counted.
    QVERIFY(!table.data(table.index(300), CommentTableModel::BodyRole).isValid());
}

void TestCommentTable::cellsShowWhiteSpaceAsSingleSpaces()
{
    QCOMPARE(cellText(u"a\nb  \t c"), QStringLiteral("a b c"));
    QCOMPARE(cellText(u" \r\n lead and trail \f"), QStringLiteral("lead and trail"));
    // Full-width and no-break spaces are characters, not white space to fold.
    QCOMPARE(cellText(u"全角\u3000\u3000空白\u00a0\u00a0x"), QStringLiteral("全角\u3000\u3000空白\u00a0\u00a0x"));
    // The full-width space counts as the first character, so the plain space after it is no longer
    // leading and stays.
    QCOMPARE(cellText(u"\u3000 a"), QStringLiteral("\u3000 a"));
    QCOMPARE(cellText(u"<b>&\""), QStringLiteral("<b>&\"")); // literal, no markup
}

void TestCommentTable::lowerCasingIsFullAndLanguageIndependent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lowered");
    QTest::newRow("ascii") << "ABC"
                           << "abc";
    // One character becomes two, i and a combining dot, so the lowered text can be longer than the
    // original.
    QTest::newRow("dotted I") << QString::fromUtf8("İ") << QString::fromUtf8("i\u0307");
    // The first word's last sigma takes the final form ς, while the one that opens the next word
    // stays σ.
    QTest::newRow("final sigma") << QString::fromUtf8("ΟΔΟΣ ΣΑ") << QString::fromUtf8("οδος σα");
    QTest::newRow("lone sigma") << QString::fromUtf8("Σ") << QString::fromUtf8("σ");
    // Cased and case-ignorable as the Unicode data has them, over whole code points.
    QTest::newRow("after feminine ordinal") << QString::fromUtf8("ªΣ") << QString::fromUtf8("ªς");
    QTest::newRow("after circled capital") << QString::fromUtf8("ⒶΣ") << QString::fromUtf8("ⓐς");
    // The quote is skipped when looking ahead, so B still follows the sigma and it is not final.
    // The next row looks back past a quote in the same way.
    QTest::newRow("before left quote") << QString::fromUtf8("AΣ‘B") << QString::fromUtf8("aσ‘b");
    QTest::newRow("after left quote") << QString::fromUtf8("A‘Σ") << QString::fromUtf8("a‘ς");
    QTest::newRow("fullwidth stop") << QString::fromUtf8("AΣ．B") << QString::fromUtf8("aσ．b");
    // The letter takes two UTF-16 units; looking back one unit at a time would miss that it is
    // cased.
    QTest::newRow("after letter beyond BMP") << QString::fromUtf8("𐐀Σ") << QString::fromUtf8("𐐨ς");
    QTest::newRow("lone surrogate kept") << QString(QChar(0xD800)) + QString::fromUtf8("Σ")
                                         << QString(QChar(0xD800)) + QString::fromUtf8("σ");
    QTest::newRow("full width") << QString::fromUtf8("ＡＢＣ") << QString::fromUtf8("ａｂｃ");
    QTest::newRow("kana unchanged") << QString::fromUtf8("カタカナ") << QString::fromUtf8("カタカナ");
}

void TestCommentTable::lowerCasingIsFullAndLanguageIndependent()
{
    QFETCH(QString, text);
    QTEST(lowerCaseForSearch(text), "lowered");
}

QTEST_GUILESS_MAIN(TestCommentTable)
#include "test_comment_table.moc"
