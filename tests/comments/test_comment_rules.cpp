// Display duration, command words, position search and time text.
#include "comments/comment_rules.h"
#include "comments/comment_store.h"

#include <QTest>

#include <limits>

using namespace lumaflux;

// Checks the comment rules as plain function calls: getDuration, parseCommands, lowerBoundVpos and
// formatTime. Apart from lowerBound, the tests are table-driven: Qt Test calls the function ending
// in _data first, then runs the test of the same name once per row. Columns are looked up by name
// and type, so a renamed or retyped column must be changed in both functions. Many rows sit right
// next to a limit, where a changed comparison would show first.
class TestCommentRules : public QObject {
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
    void commands_data();
    void commands();
    void lowerBound();
    void timeText_data();
    void timeText();
};

// The rows trace a falling line by text length n: 6 s up to 5, then 0.4 s less per unit up to 10
// (n = 6 gives 5.6, n = 10 gives 4.0), then 0.1 s less per unit (n = 11 gives 3.9, n = 20 gives
// 3.0), with 2 s as the floor from 30 on.
void TestCommentRules::duration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("empty") << "" << 6.0;
    QTest::newRow("1") << "a" << 6.0;
    QTest::newRow("5") << "abcde" << 6.0;
    QTest::newRow("6") << "abcdef" << 5.6;
    QTest::newRow("10") << QString(10, u'x') << 4.0;
    QTest::newRow("11") << QString(11, u'x') << 3.9;
    QTest::newRow("20") << QString(20, u'x') << 3.0;
    QTest::newRow("21") << QString(21, u'x') << 2.9;
    QTest::newRow("30") << QString(30, u'x') << 2.0;
    QTest::newRow("300") << QString(300, u'x') << 2.0;
    QTest::newRow("heart with selector") << QString::fromUtf8("❤️") << 6.0;
    // Length is counted in UTF-16 units: three emoji are six units and give 5.6, while counting
    // them as three characters would give 6.0.
    QTest::newRow("three astral") << QString::fromUtf8("😀😀😀") << 5.6;
    // Seven units with the line break: 6 - 2 × 0.4 = 5.2. Without it the result would be 5.6.
    QTest::newRow("line break counts") << "abc\ndef" << 5.2;
}

void TestCommentRules::duration()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the subtraction
    // doesn't fail a row.
    QCOMPARE(getDuration(text), seconds);
}

void TestCommentRules::commands_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("defaultColor");
    QTest::addColumn<QString>("color");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("small");
    // The position column is an int, so the enum values are converted here and again where the
    // result is compared.
    const int naka = int(CommentPosition::Naka), ue = int(CommentPosition::Ue), shita = int(CommentPosition::Shita);
    QTest::newRow("empty") << QStringList{} << "#123456"
                           << "#123456" << naka << false << false;
    // When several colours are given, the last one wins; the same holds for positions in the next
    // row.
    QTest::newRow("red then blue") << QStringList{"red", "blue"} << "#ffffff"
                                   << "#759fff" << naka << false << false;
    QTest::newRow("ue then shita") << QStringList{"ue", "shita"} << "#ffffff"
                                   << "#ffffff" << shita << false << false;
    QTest::newRow("184") << QStringList{"184"} << "#ffffff"
                         << "#ffffff" << naka << false << false;
    // The two sizes don't cancel each other: both flags end up set.
    QTest::newRow("big and small") << QStringList{"big", "small"} << "#ffffff"
                                   << "#ffffff" << naka << true << true;
    // An empty default colour falls back to white instead of leaving the style without a colour.
    QTest::newRow("empty default") << QStringList{} << ""
                                   << "#ffffff" << naka << false << false;
    // Words are case-sensitive, so RED changes nothing. The final naka doesn't undo the earlier
    // ue: it is not treated as a position that overrides.
    QTest::newRow("case and naka") << QStringList{"RED", "naka", "", "ue", "naka"} << "#ffffff"
                                   << "#ffffff" << ue << false << false;
    QTest::newRow("all colours") << QStringList{"green", "yellow", "purple", "black"} << "#ffffff"
                                 << "#333333" << naka << false << false;
}

void TestCommentRules::commands()
{
    QFETCH(QStringList, words);
    QFETCH(QString, defaultColor);
    std::vector<CommentValue> values;
    for (const QString& w : words)
        values.push_back(CommentValue::text(w));
    values.push_back(CommentValue::number(5)); // not a word: no effect
    const CommandStyle style = parseCommands(values, defaultColor);
    // QTEST fetches the expected value from the named column itself, which is why these columns
    // have no QFETCH above.
    QTEST(style.color, "color");
    QTEST(int(style.position), "position");
    QTEST(style.big, "big");
    QTEST(style.small, "small");
}

void TestCommentRules::lowerBound()
{
    std::vector<Comment> list(6);
    // Ascending, as the search requires, with three equal times to show which of them is found.
    const double times[] = {0, 100, 100, 100, 250, 900};
    for (size_t i = 0; i < list.size(); ++i)
        list[i].vposMs = times[i];
    // An empty list gives 0, which is also its size, so the result can't be used as an index
    // unchecked.
    QCOMPARE(lowerBoundVpos(std::span<const Comment>(), 5.0), size_t(0));
    QCOMPARE(lowerBoundVpos(list, -1), size_t(0));
    QCOMPARE(lowerBoundVpos(list, 100), size_t(1));
    // The result is the first index whose time is not below the one asked for: 100 finds the first
    // of the three equal entries, 100.5 passes them all and lands on 250 at index 4, and 901 gives
    // the list size.
    QCOMPARE(lowerBoundVpos(list, 100.5), size_t(4));
    QCOMPARE(lowerBoundVpos(list, 901), size_t(6));
}

void TestCommentRules::timeText_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0") << 0.0 << "00:00";
    QTest::newRow("999") << 999.0 << "00:00";
    QTest::newRow("1000") << 1000.0 << "00:01";
    QTest::newRow("61000") << 61000.0 << "01:01";
    QTest::newRow("3599999") << 3599999.0 << "59:59";
    // Minutes run past 59 with no hours field: 6,000,000 ms are 6000 s, so 100 minutes.
    QTest::newRow("6000000") << 6000000.0 << "100:00";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "00:00";
    QTest::newRow("fraction") << 1999.9 << "00:01";
    // Fractions are cut towards zero, not rounded down: -61.5 s become 61 s with a minus sign. In
    // the next row no whole second is left, so the sign goes too.
    QTest::newRow("negative") << -61500.0 << "-01:01";
    QTest::newRow("negative under a second") << -999.0 << "00:00";
    // Infinity has a placeholder of its own, unlike NaN, which reads as zero.
    QTest::newRow("infinite") << inf << "--:--";
    QTest::newRow("minus infinite") << -inf << "--:--";
}

void TestCommentRules::timeText()
{
    QFETCH(double, ms);
    QTEST(formatTime(ms), "text");
}

QTEST_APPLESS_MAIN(TestCommentRules)
#include "test_comment_rules.moc"
