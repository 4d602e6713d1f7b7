// The JSON reader and writer against the behaviour of ECMAScript JSON.parse and
// JSON.stringify(value, null, 4).
#include "comments/json_number.h"
#include "comments/json_reader.h"
#include "comments/json_writer.h"
#include "comments/text_codec.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace lumaflux;

// Holds the JSON code to what a JavaScript engine does with the same input. Text goes through
// parseJson into a JsonValue and back out through writeJson or writeCompactJson, while
// fileBytesAsUtf8 deals with byte order marks before any parsing. Number formatting is also tested
// on its own, since jsNumberText and appendJsonNumber have to agree. Several cases read and write
// in one go, so a failure there can come from either side; the comparisons in between tell which.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void numberText_data();
    void numberText();
    void readsScalarsAtTopLevel();
    void numbersOverflowToInfinityAndUnderflowToZero();
    void lastDuplicateKeyWinsAtFirstPosition();
    void keepsLoneSurrogatesFromEscapes();
    void replacesMalformedUtf8InsideStrings_data();
    void replacesMalformedUtf8InsideStrings();
    void byteOrderMarks();
    void refusesInvalidDocuments_data();
    void refusesInvalidDocuments();
    void refusesExcessiveNesting();
    void writesIndentedTextLikeStringify();
    void escapesLikeStringify();
    void writesArrayIndexKeysFirst();
};

// The rows sit on the limits of the notation: plain digits from 1e-6 up to just below 1e21, an
// exponent outside that range. The digits are the shortest that read back as the same double, so
// 0.1 stays short while 0.1 + 0.2 needs seventeen digits. Negative zero loses its sign.
void TestJson::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("whole") << 1234.0 << "1234";
    QTest::newRow("fraction") << 1234.5 << "1234.5";
    QTest::newRow("shortest") << 0.1 << "0.1";
    QTest::newRow("sum") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("below 1e21") << 1e20 << "100000000000000000000";
    QTest::newRow("1e21") << 1e21 << "1e+21";
    QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
    QTest::newRow("1e-6") << 1e-6 << "0.000001";
    QTest::newRow("negative small") << -0.000123 << "-0.000123";
    QTest::newRow("max") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("min subnormal") << 5e-324 << "5e-324";
    QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("random key") << 0.4170219611353406 << "0.4170219611353406";
}

void TestJson::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(jsNumberText(value)), text);
    QByteArray json;
    // For finite values the JSON writer must give exactly the text of jsNumberText.
    appendJsonNumber(json, value);
    QCOMPARE(QString::fromUtf8(json), text);
    // And it reads back to the same double.
    QCOMPARE(parseJsonNumberLiteral(json.data(), json.data() + json.size()), value);
}

void TestJson::readsScalarsAtTopLevel()
{
    // A document may be a bare scalar, and blanks around it are accepted.
    QCOMPARE(*parseJson(" 42 "), JsonValue(42));
    QCOMPARE(*parseJson("\"x\""), JsonValue("x"));
    QCOMPARE(*parseJson("true"), JsonValue(true));
    QVERIFY(parseJson("null")->isNull());
    QCOMPARE(*parseJson("[]"), JsonValue(JsonArray{}));
    QByteArray nonFinite;
    // JSON has no literal for infinity, so it is written as null and doesn't survive a round trip.
    appendJsonNumber(nonFinite, std::numeric_limits<double>::infinity());
    QCOMPARE(nonFinite, QByteArray("null"));
}

void TestJson::numbersOverflowToInfinityAndUnderflowToZero()
{
    // A number too large for a double is not an error: it becomes infinity with its sign kept.
    QCOMPARE(parseJson("1e400")->toNumber(), std::numeric_limits<double>::infinity());
    QCOMPARE(parseJson("-1e400")->toNumber(), -std::numeric_limits<double>::infinity());
    // The exponent has twenty digits and doesn't fit a 64-bit integer, so a reader that adds it up
    // must not let it wrap round.
    QCOMPARE(parseJson("123456789e99999999999999999999")->toNumber(), std::numeric_limits<double>::infinity());
    const double tiny = parseJson("-1e-400")->toNumber();
    QCOMPARE(tiny, 0.0);
    // The comparison above treats 0 and -0 as equal, so the sign bit is checked separately.
    QVERIFY(std::signbit(tiny));
    // A zero mantissa gives zero whatever the exponent says.
    QCOMPARE(parseJson("0.0000e-99999")->toNumber(), 0.0);
    QCOMPARE(parseJson("4e-320")->toNumber(), 4e-320); // subnormal, in range
}

void TestJson::lastDuplicateKeyWinsAtFirstPosition()
{
    const JsonValue v = *parseJson(R"({"a": 1, "b": 2, "a": 3})");
    QCOMPARE(v.toObject().size(), size_t(2));
    QCOMPARE(v.toObject()[0].first, QString("a"));
    // The second "a" replaces the value 1 with 3 but keeps the place of the first, so the object
    // is a, b and not b, a.
    QCOMPARE(v.toObject()[0].second, JsonValue(3));
    QCOMPARE(writeCompactJson(v), QByteArray(R"({"a":3,"b":2})"));

    // Large objects take the same rule through their index.
    std::string big = "{";
    for (int i = 0; i < 100; ++i)
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // k0 to k99 are in place and the loop left a trailing comma, so this adds a 101st member that
    // repeats k5. The size must stay 100, with the new value still at index 5.
    big += "\"k5\":\"last\"}";
    const JsonValue large = *parseJson(QByteArrayView(big.data(), qsizetype(big.size())));
    QCOMPARE(large.toObject().size(), size_t(100));
    QCOMPARE(*large.member(u"k5"), JsonValue("last"));
    QCOMPARE(large.toObject()[5].first, QString("k5"));
}

void TestJson::keepsLoneSurrogatesFromEscapes()
{
    const QString text = parseJson(R"("a\ud800b\uDC00\ud83d\ude00")")->toText();
    // Six UTF-16 units: a, D800, b, DC00 and the two halves of the emoji. D800 is followed by b
    // and DC00 has no high half before it, so both stay as they are instead of becoming U+FFFD.
    QCOMPARE(text.size(), 6);
    QCOMPARE(text[1].unicode(), char16_t(0xD800));
    QCOMPARE(text[3].unicode(), char16_t(0xDC00));
    QCOMPARE(text.mid(4), QString::fromUtf8("😀"));
    // Written back: the lone ones escaped in lower case, the pair as UTF-8.
    QCOMPARE(writeJson(text), QByteArray("\"a\\ud800b\\udc00😀\""));
}

void TestJson::replacesMalformedUtf8InsideStrings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("lone continuation") << QByteArray("\"a\x80z\"") << QString::fromUtf16(u"a\uFFFDz");
    // The two bytes begin a valid sequence and are replaced together by one U+FFFD. The closing
    // quote must not be taken as the missing third byte, or the string would never end.
    QTest::newRow("truncated 3-byte then quote") << QByteArray("\"\xE3\x81\"") << QString::fromUtf16(u"\uFFFD");
    QTest::newRow("overlong") << QByteArray("\"\xC0\xAF\"") << QString::fromUtf16(u"\uFFFD\uFFFD");
    // After ED the byte A0 is not allowed, so the sequence breaks at once and each of the three
    // bytes gets its own U+FFFD. F4 90 in the next row fails the same way.
    QTest::newRow("surrogate encoded") << QByteArray("\"\xED\xA0\x80\"") << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD");
    QTest::newRow("above U+10FFFF") << QByteArray("\"\xF4\x90\x80\x80\"")
                                    << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("valid 4-byte") << QByteArray("\"\xF0\x9F\x98\x80\"") << QString::fromUtf8("😀");
    QTest::newRow("bad lead then ascii") << QByteArray("\"\xFFok\"") << QString::fromUtf16(u"\uFFFDok");
}

void TestJson::replacesMalformedUtf8InsideStrings()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    const auto value = parseJson(json);
    QVERIFY(value);
    QCOMPARE(value->toText(), text);
    // The same bytes outside a string are not JSON.
    QVERIFY(!parseJson(json.mid(1, json.size() - 2)));
}

void TestJson::byteOrderMarks()
{
    // A UTF-8 mark is dropped and the rest is passed on.
    QCOMPARE(fileBytesAsUtf8("\xEF\xBB\xBF[1]"), QByteArray("[1]"));
    // The length is given because the data contains zero bytes, where a plain C string would end.
    // The pair 42 30 is U+3042 in little-endian order, E3 81 82 in UTF-8; the next line has the
    // same text in big-endian order.
    QCOMPARE(fileBytesAsUtf8(QByteArray("\xFF\xFE[\0\x42\x30]\0", 8)), QByteArray("[\xE3\x81\x82]"));
    QCOMPARE(fileBytesAsUtf8(QByteArray("\xFE\xFF\0[\x30\x42\0]", 8)), QByteArray("[\xE3\x81\x82]"));
    // An unpaired surrogate and an odd trailing byte in UTF-16 become U+FFFD.
    QCOMPARE(fileBytesAsUtf8(QByteArray("\xFF\xFE\x00\xD8\x41", 5)), QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD"));
    QCOMPARE(fileBytesAsUtf8("[2]"), QByteArray("[2]"));
}

void TestJson::refusesInvalidDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    // Each text doubles as the name of its row. The last one shows that the parser itself refuses
    // a byte order mark, so file bytes have to go through fileBytesAsUtf8 first.
    for (const char* bad : {"", " ", "{", "[1,]", "{\"a\":1,}", "{'a':1}", "01", "1.", ".5", "+1", "-", "1e", "NaN",
             "Infinity", "tru", "nulll", "[1] [2]", "\"\\x\"", "\"\\u12g4\"", "\"a\nb\"", "\"unterminated", "{\"a\" 1}",
             "[1 2]", "\xEF\xBB\xBF[1]"})
        QTest::newRow(bad) << QByteArray(bad);
}

void TestJson::refusesInvalidDocuments()
{
    QFETCH(QByteArray, json);
    JsonError error;
    QVERIFY(!parseJson(json, &error));
    // A refusal has to come with a reason whenever the caller passes an error object.
    QVERIFY(!error.reason.isEmpty());
}

void TestJson::refusesExcessiveNesting()
{
    // The brackets match, so depth is the one thing that can get this refused. The limit lies
    // somewhere between the 1000 levels accepted below and these 100000.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QVERIFY(!parseJson(deep));
    const QByteArray fine = QByteArray(1000, '[') + QByteArray(1000, ']');
    QVERIFY(parseJson(fine));
}

void TestJson::writesIndentedTextLikeStringify()
{
    const JsonValue value = *parseJson(R"({"a":[1,[],{},{"b":null}],"c":{},"d":"x","e":-0,"f":[true,false]})");
    // Empty arrays and objects stay on one line at any depth, other levels are indented by four
    // spaces, and no line break follows the last bracket. The -0 in the input comes out as 0.
    QCOMPARE(writeJson(value),
        QByteArray("{\n"
                   "    \"a\": [\n"
                   "        1,\n"
                   "        [],\n"
                   "        {},\n"
                   "        {\n"
                   "            \"b\": null\n"
                   "        }\n"
                   "    ],\n"
                   "    \"c\": {},\n"
                   "    \"d\": \"x\",\n"
                   "    \"e\": 0,\n"
                   "    \"f\": [\n"
                   "        true,\n"
                   "        false\n"
                   "    ]\n"
                   "}"));
    QCOMPARE(writeJson(JsonArray{}), QByteArray("[]"));
    QCOMPARE(writeJson(JsonValue(7)), QByteArray("7"));
}

void TestJson::escapesLikeStringify()
{
    QString text = QString::fromUtf8("q\"b\\s/\b\f\n\r\t");
    text += QChar(0x01);
    text += QChar(0x1F);
    text += QChar(0x7F);
    text += QString::fromUtf8("日本\u2028");
    QCOMPARE(writeJson(text), QByteArray("\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f日本\u2028\""));
}

void TestJson::writesArrayIndexKeysFirst()
{
    const JsonValue v = *parseJson(R"({"b":1,"10":2,"2":3,"01":4,"4294967295":5,"-1":6})");
    // Keys that are array indices come first in numeric order, so 2 precedes 10 although text
    // order would put it after. The others keep their input order: 01 has a leading zero, -1 a
    // sign, and 4294967295 is one above the largest array index, 2^32 - 2.
    QCOMPARE(writeCompactJson(v), QByteArray(R"({"2":3,"10":2,"b":1,"01":4,"4294967295":5,"-1":6})"));
}

QTEST_APPLESS_MAIN(TestJson)
#include "test_json.moc"
