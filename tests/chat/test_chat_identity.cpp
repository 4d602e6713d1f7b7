// Chat identities: normalized ids, the UTF-16 hash, avatar colour and letter,
// made-up names and the cut of long names, checked against worked values.
#include "chat/chat_identity.h"
#include "chat/chat_line.h"

#include <QTest>

using namespace lumaflux;

// Checks the functions that turn a stored user id into the name, letter and colour of a chat line.
// The id is normalized first, and the hash, the avatar colour and the made-up name are all taken
// from the normalized form. The name shown depends on the mode, and the avatar letter is taken
// from that name. The last test runs the same steps through a whole line built from a comment and
// then renamed. Slots ending in _data fill the table for the slot of the same name, which Qt Test
// runs once per row; no state passes between tests.
class TestChatIdentity : public QObject {
    Q_OBJECT
private slots:
    void workedValues_data();
    void workedValues();
    void generatorSequenceFromSeedOne();
    void normalizingRemovesOnePrefixOnly_data();
    void normalizingRemovesOnePrefixOnly();
    void longNamesAreCutAfterSixteenUnits_data();
    void longNamesAreCutAfterSixteenUnits();
    void lettersSkipMarksAndUpperCaseOnlyAsciiLetters_data();
    void lettersSkipMarksAndUpperCaseOnlyAsciiLetters();
    void lineFollowsTheNameModeButKeepsItsColour();
};

void TestChatIdentity::workedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<uint>("hash");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("lightness");
    QTest::addColumn<QString>("idLetter");
    QTest::addColumn<QString>("madeUp");
    QTest::addColumn<QString>("madeUpLetter");
    QTest::newRow("my_user") << "my_user"
                             << "my_user" << 0x5385AC27u << 247 << 49 << 46 << "M"
                             << "al8eno"
                             << "A";
    QTest::newRow("user") << "user"
                          << "user" << 0x60785EF2u << 42 << 55 << 36 << "U"
                          << "x2wy"
                          << "X";
    // An empty id normalizes to "user", so all the values that follow equal those of the row
    // above.
    QTest::newRow("empty") << ""
                           << "user" << 0x60785EF2u << 42 << 55 << 36 << "U"
                           << "x2wy"
                           << "X";
    // The prefix is gone before hashing: 0x1A47E90B is the 32-bit FNV-1a hash of "abc" alone.
    QTest::newRow("nvc:abc") << "nvc:abc"
                             << "abc" << 0x1A47E90Bu << 251 << 67 << 39 << "A"
                             << "xa6zr"
                             << "X";
    // With nothing after the prefix, the id stays whole and keeps its upper case, so it still has
    // a letter and a hash of its own.
    QTest::newRow("NVC: alone") << "NVC:"
                                << "NVC:" << 0x6F80AA18u << 208 << 62 << 40 << "N"
                                << "zkxfzsg3"
                                << "Z";
    // The hash runs over UTF-16 units, so an id outside ASCII needs no encoding step; its made-up
    // name is plain ASCII all the same.
    QTest::newRow("katakana") << "ゲスト"
                              << "ゲスト" << 0xE66BE2A4u << 292 << 69 << 45 << "ゲ"
                              << "jh3wl2"
                              << "J";
    // An id without a letter or digit gives "?", while its made-up name starts with a digit, which
    // does count as a letter.
    QTest::newRow("no letter") << "!!!"
                               << "!!!" << 0x2D53A722u << 194 << 62 << 41 << "?"
                               << "870ig"
                               << "8";
}

void TestChatIdentity::workedValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, normalized);
    QFETCH(uint, hash);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, lightness);
    QFETCH(QString, idLetter);
    QFETCH(QString, madeUp);
    QFETCH(QString, madeUpLetter);

    // The checks below take uid, not the stored text; passing "nvc:abc" on instead would change
    // the hash and with it the colour and the made-up name.
    const QString uid = normalizeChatUserId(stored);
    QCOMPARE(uid, normalized);
    QCOMPARE(hashStr(uid), hash);
    // In these rows the hue is the hash modulo 360: for "user", 0x60785EF2 is 1618501362, which
    // leaves 42.
    QCOMPARE(avatarColor(uid), (AvatarColor{hue, saturation, lightness}));
    QCOMPARE(avatarLetter(chatDisplayName(uid, true)), idLetter);
    QCOMPARE(generateChatName(uid), madeUp);
    QCOMPARE(avatarLetter(chatDisplayName(uid, false)), madeUpLetter);
    QCOMPARE(formatChatName(uid, false), u'@' + madeUp);
}

void TestChatIdentity::generatorSequenceFromSeedOne()
{
    // The generator keeps its state between calls, so these values hold only in this order and
    // from a fresh seed of 1.
    Mulberry32 random(1);
    QCOMPARE(random.next(), 0.6270739405881613);
    QCOMPARE(random.next(), 0.002735721180215478);
    QCOMPARE(random.next(), 0.5274470399599522);
}

void TestChatIdentity::normalizingRemovesOnePrefixOnly_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("normalized");
    // The prefix counts only at the start of the id.
    QTest::newRow("prefix inside") << "xnvc:a"
                                   << "xnvc:a";
    // A single pass: what is left may itself begin with the prefix and is not stripped again.
    QTest::newRow("prefix twice") << "nvc:nvc:a"
                                  << "nvc:a";
    QTest::newRow("mixed case") << "NvC:bob"
                                << "bob";
    QTest::newRow("lower prefix alone") << "nvc:"
                                        << "nvc:";
}

void TestChatIdentity::normalizingRemovesOnePrefixOnly()
{
    QFETCH(QString, raw);
    QFETCH(QString, normalized);
    QCOMPARE(normalizeChatUserId(raw), normalized);
}

void TestChatIdentity::longNamesAreCutAfterSixteenUnits_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("shown");
    // The sixteen units are counted without the "@": a to p stay, and the ellipsis comes on top.
    QTest::newRow("20 characters") << "abcdefghijklmnopqrst"
                                   << "@abcdefghijklmnop…";
    // A name that just fits gets no ellipsis.
    QTest::newRow("exactly 16") << "abcdefghijklmnop"
                                << "@abcdefghijklmnop";
    QTest::newRow("17 kana") << "あいうえおかきくけこさしすせそたち"
                             << "@あいうえおかきくけこさしすせそた…";
    // The cut never splits an emoji: it steps back to the emoji's start.
    QTest::newRow("skin tone across the cut") << "abcdefghijklmno👍🏻x"
                                              << "@abcdefghijklmno…";
    // Ten letters and a family of 8 units (three pairs and two joiners) make 18 before the x. Unit
    // 16 falls inside the family, so the cut goes back to 10.
    QTest::newRow("family across the cut") << "abcdefghij👨‍👩‍👧x"
                                           << "@abcdefghij…";
    // Fourteen letters put unit 16 between the two halves of the first flag, so the whole flag
    // goes.
    QTest::newRow("flag across the cut") << "abcdefghijklmn🇯🇵🇯🇵"
                                         << "@abcdefghijklmn…";
    // Twelve letters and one flag of 4 units end exactly at 16, so that flag stays although
    // another follows it directly.
    QTest::newRow("flag before the cut") << "abcdefghijkl🇯🇵🇯🇵"
                                         << "@abcdefghijkl🇯🇵…";
    // The heart is unit 16 and its variation selector unit 17; cutting between them would change
    // how the heart looks, so both go.
    QTest::newRow("selector after the cut") << "abcdefghijklmno❤️x"
                                            << "@abcdefghijklmno…";
    // This one character has 19 units: four people of 4 and three joiners. Stepping back would
    // leave an empty name, so it is kept whole, and without an ellipsis since nothing follows.
    QTest::newRow("one character longer than the cut") << "👨🏻‍👩🏻‍👧🏻‍👦🏻"
                                                       << "@👨🏻‍👩🏻‍👧🏻‍👦🏻";
    QTest::newRow("a long first character, then more") << "👨🏻‍👩🏻‍👧🏻‍👦🏻abc"
                                                       << "@👨🏻‍👩🏻‍👧🏻‍👦🏻…";
}

void TestChatIdentity::longNamesAreCutAfterSixteenUnits()
{
    QFETCH(QString, uid);
    QFETCH(QString, shown);
    QCOMPARE(formatChatName(uid, true), shown);
}

void TestChatIdentity::lettersSkipMarksAndUpperCaseOnlyAsciiLetters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter");
    QTest::newRow("underscore first") << "_x"
                                      << "X";
    QTest::newRow("ideograph") << "漢字"
                               << "漢";
    QTest::newRow("long-vowel mark is kana") << "ーあ"
                                             << "ー"; // U+30FC lies in the kana range
    QTest::newRow("digit") << "-7a"
                           << "7";
    // The accented letter is skipped, not turned into its base letter; the result comes from the
    // plain "a" after it.
    QTest::newRow("accented letters are not ASCII") << "éa"
                                                    << "A";
    QTest::newRow("emoji only") << "👍🏻"
                                << "?";
}

void TestChatIdentity::lettersSkipMarksAndUpperCaseOnlyAsciiLetters()
{
    QFETCH(QString, text);
    QFETCH(QString, letter);
    QCOMPARE(avatarLetter(text), letter);
}

void TestChatIdentity::lineFollowsTheNameModeButKeepsItsColour()
{
    Comment c;
    const QString user = QStringLiteral("nvc:abc");
    const QString body = QStringLiteral("  二つの空白\nと改行 ");
    c.userId = user;
    c.body = body;
    c.vposMs = 65000;
    c.isPremium = true;
    ChatLine line = createChatItem(c, true);
    QCOMPARE(line.uid, QStringLiteral("abc"));
    QCOMPARE(line.name, QStringLiteral("@abc"));
    QCOMPARE(line.letter, QStringLiteral("A"));
    QCOMPARE(line.body, body); // spaces and line breaks as they are
    QCOMPARE(line.time, QStringLiteral("01:05"));
    QVERIFY(line.premium);
    // Kept to show that renaming changes the name and letter only: the colour belongs to the user
    // id, so a user stays recognizable in both modes.
    const AvatarColor colour = line.color;

    renameChatLine(line, false);
    QCOMPARE(line.name, QStringLiteral("@xa6zr"));
    QCOMPARE(line.letter, QStringLiteral("X"));
    QCOMPARE(line.color, colour);
    renameChatLine(line, true);
    QCOMPARE(line.name, QStringLiteral("@abc"));
}

QTEST_GUILESS_MAIN(TestChatIdentity)
#include "test_chat_identity.moc"
