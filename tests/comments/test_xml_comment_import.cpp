// Importing the two XML comment layouts: the mapping of every attribute, the
// colour numbers, entities and CDATA, refusals, and the way back through JSON.
#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "comments/comment_store.h"
#include "comments/xml_comment_import.h"

#include <QTest>

using namespace lumaflux;

namespace {

// Pins the two inputs that would otherwise differ from run to run. The expected tables rest on
// both: importInstant becomes the posting time of a comment without a usable date, and 0.5 turns
// up as the id "0.5" where the file gives none.
ImportContext fixedContext()
{
    ImportContext context;
    context.importInstant = QStringLiteral("2026-01-02T03:04:05.678Z");
    context.random = [] { return 0.5; };
    return context;
}

// The import's records in a store, which keeps their texts alive.
struct Imported {
    CommentStore store;
    // Empty means the file was taken. A refusal without detail is stored as "?", so emptiness
    // alone tells the two outcomes apart.
    QString refusal;
};

// Ends in one of two states: the batch moved into the store and no refusal, or an untouched store
// and a refusal text. The importer gets only bytes and context, no file name, so it has to tell
// XML from JSON by the content.
std::unique_ptr<Imported> import(const QByteArray& bytes)
{
    auto imported = std::make_unique<Imported>();
    ImportResult result = importCommentFile(bytes, fixedContext());
    if (result.batch)
        imported->store.replaceAll(std::move(*result.batch));
    else
        imported->refusal = result.failureDetail.isEmpty() ? QStringLiteral("?") : result.failureDetail;
    return imported;
}

// Joins the commands with bars so that one string shows their order and number. An empty command
// between two others shows as two bars in a row, but a single empty command reads the same as no
// command at all.
QString words(const Comment& c)
{
    QStringList list;
    for (const auto& w : c.commands)
        list << w.textView().toString();
    return list.join(u'|');
}

// Wraps chat elements in the first layout. The thread element beside them must not become a
// comment; packetLayout checks this by expecting exactly one.
QByteArray packet(const QByteArray& chats)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<packet>\n<thread thread=\"1\" last_res=\"3\"/>\n" + chats
        + "\n</packet>\n";
}

// Wraps d elements in the second layout. The elements before them hold text of their own, which
// must not be read as comments.
QByteArray dList(const QByteArray& ds)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><i><chatserver>chat.example</chatserver><maxlimit>1000</maxlimit>"
        + ds + "</i>";
}

} // namespace

// Both layouts are tested the same way: a table row becomes a small file, import() runs it into a
// store, and the fields of the stored comment are compared with the row. The remaining tests cover
// colour matching, text decoding, files refused whole, and a large import sent on through the JSON
// export.
class TestXmlCommentImport : public QObject {
    Q_OBJECT
private slots:
    void packetLayout_data();
    void packetLayout();
    void dLayout_data();
    void dLayout();
    void colourNumbersTakeTheNearestCommandColour_data();
    void colourNumbersTakeTheNearestCommandColour();
    void textsAreDecodedAndKeptAsTheyAre();
    void refusals_data();
    void refusals();
    void commentsComeInTimeOrderAndSurviveTheJsonExport();
};

void TestXmlCommentImport::packetLayout_data()
{
    QTest::addColumn<QByteArray>("chat");
    QTest::addColumn<double>("vposMs");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("premium");
    QTest::addColumn<QString>("postedAt");
    QTest::addColumn<QString>("no");

    // vpos counts hundredths of a second, so 1234 gives 12340 ms. date is in whole seconds and
    // date_usec adds the fraction, cut to milliseconds: 123456 becomes .123.
    QTest::newRow("every attribute") << QByteArray(R"(<chat thread="1" no="12" vpos="1234" date="1714555800" )"
                                                   R"(date_usec="123456" mail="184 red big" user_id="u-9" )"
                                                   R"(premium="1">本文</chat>)")
                                     << 12340.0 << "184|red|big"
                                     << "u-9" << true << "2024-05-01T09:30:00.123Z"
                                     << "12";
    // The defaults when attributes are missing: time 0, no commands, the user id "user", the
    // import instant as posting time and "0" as number.
    QTest::newRow("nothing but text") << QByteArray("<chat>本文</chat>") << 0.0 << ""
                                      << "user" << false << "2026-01-02T03:04:05.678Z"
                                      << "0";
    // Only the premium value 1 sets the flag in these rows; 3 leaves it false. The half unit of
    // vpos is kept: 12.5 gives 125 ms.
    QTest::newRow("fractional vpos, operator premium")
        << QByteArray(R"(<chat vpos="12.5" premium="3" mail="shita">本文</chat>)") << 125.0 << "shita"
        << "user" << false << "2026-01-02T03:04:05.678Z"
        << "0";
    // 1e300 is a number but no possible date, so the comment is kept with the import instant. A
    // bad vpos, by contrast, refuses the whole file, as refusals_data shows.
    QTest::newRow("date out of range") << QByteArray(R"(<chat vpos="1" date="1e300">本文</chat>)") << 10.0 << ""
                                       << "user" << false << "2026-01-02T03:04:05.678Z"
                                       << "0";
    // Negative times are kept, not clamped to 0. mail is split at each single space, so the double
    // space leaves an empty command between the two words.
    QTest::newRow("no as text, double space in mail")
        << QByteArray(R"(<chat vpos="-50" no="abc" mail="ue  small">本文</chat>)") << -500.0 << "ue||small"
        << "user" << false << "2026-01-02T03:04:05.678Z"
        << "abc";
}

void TestXmlCommentImport::packetLayout()
{
    QFETCH(QByteArray, chat);
    const auto imported = import(packet(chat));
    QVERIFY2(imported->refusal.isEmpty(), qPrintable(imported->refusal));
    QCOMPARE(imported->store.size(), size_t(1));
    const Comment& c = imported->store.comments()[0];
    // QTEST fetches the column under the type of its first argument, so a column's type in the
    // data function must match the expression compared here.
    QTEST(c.vposMs, "vposMs");
    QCOMPARE(c.body.toString(), QStringLiteral("本文"));
    QTEST(words(c), "commands");
    QTEST(c.userId.toString(), "userId");
    QTEST(c.isPremium, "premium");
    QTEST(c.postedAt.toDisplayText(), "postedAt");
    QTEST(c.no.toDisplayText(), "no");
    QCOMPARE(c.id.textView().toString(), QStringLiteral("0.5")); // no id in this layout: a random key
}

void TestXmlCommentImport::dLayout_data()
{
    QTest::addColumn<QByteArray>("p");
    QTest::addColumn<double>("vposMs");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("postedAt");

    // Fields are split by commas: time in seconds, mode, size, colour as a decimal number, date,
    // one field not checked here, user and id. Mode 1, size 25 and white add no command. The id is
    // above 2^53, where a double no longer holds every whole number, so it is compared as text.
    QTest::newRow("scrolling, medium, white")
        << QByteArray("12.345,1,25,16777215,1714555800,0,9f86d081,51234567890123456") << 12345.0 << ""
        << "9f86d081"
        << "51234567890123456"
        << "2024-05-01T09:30:00.000Z";
    // Commands come in the order position, size, colour. 16711680 is 0xff0000, hence red. A date
    // of 0 is a real date, 1970, and is not treated as missing.
    QTest::newRow("bottom, big, red") << QByteArray("1,4,36,16711680,0,0,u,1") << 1000.0 << "shita|big|red"
                                      << "u"
                                      << "1"
                                      << "1970-01-01T00:00:00.000Z";
    QTest::newRow("top, small, blue") << QByteArray("0.5,5,18,255,0,0,u,2") << 500.0 << "ue|small|blue"
                                      << "u"
                                      << "2"
                                      << "1970-01-01T00:00:00.000Z";
    QTest::newRow("other scrolling modes") << QByteArray("2,2,25,65280,0,0,u,3") << 2000.0 << "green"
                                           << "u"
                                           << "3"
                                           << "1970-01-01T00:00:00.000Z";
    // Only the time is given; everything after it falls back, and the id comes from the fixed
    // random number.
    QTest::newRow("fields missing") << QByteArray("3") << 3000.0 << ""
                                    << "user"
                                    << "0.5"
                                    << "2026-01-02T03:04:05.678Z";
    // Fields are trimmed before they are read, otherwise " 4 " would not count as mode 4. Colour 0
    // is black, not a missing colour.
    QTest::newRow("spaces around fields") << QByteArray(" 4 , 4 , 36 , 0 ") << 4000.0 << "shita|big|black"
                                          << "user"
                                          << "0.5"
                                          << "2026-01-02T03:04:05.678Z";
}

void TestXmlCommentImport::dLayout()
{
    QFETCH(QByteArray, p);
    const auto imported = import(dList("<d p=\"" + p + "\">弾幕 (ﾟ∀ﾟ)</d>"));
    QVERIFY2(imported->refusal.isEmpty(), qPrintable(imported->refusal));
    QCOMPARE(imported->store.size(), size_t(1));
    const Comment& c = imported->store.comments()[0];
    QTEST(c.vposMs, "vposMs");
    QCOMPARE(c.body.toString(), QStringLiteral("弾幕 (ﾟ∀ﾟ)"));
    QTEST(words(c), "commands");
    QTEST(c.userId.toString(), "userId");
    QTEST(c.id.textView().toString(), "id");
    QTEST(c.postedAt.toDisplayText(), "postedAt");
}

// Colours between the command colours go to a neighbour, such as ff8080 to red and 00ffff to blue.
// White and the near-white eeeeee give an empty word instead of a colour name.
void TestXmlCommentImport::colourNumbersTakeTheNearestCommandColour_data()
{
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<QString>("word");
    const struct {
        uint rgb;
        const char* word;
    } cases[] = {
        {0xffffff, ""},
        {0xff0000, "red"},
        {0xff7575, "red"},
        {0xff8080, "red"},
        {0x0000ff, "blue"},
        {0x00ffff, "blue"},
        {0x00ff00, "green"},
        {0xffff00, "yellow"},
        {0xffc000, "yellow"},
        {0xc000ff, "purple"},
        {0x000000, "black"},
        {0xeeeeee, ""},
    };
    // Rows are named by six hex digits with leading zeros, so a failure shows the colour as it
    // stands in the table.
    for (const auto& c : cases)
        QTest::addRow("%06x", c.rgb) << c.rgb << QString::fromLatin1(c.word);
}

void TestXmlCommentImport::colourNumbersTakeTheNearestCommandColour()
{
    QFETCH(uint, rgb);
    QTEST(nearestColourWord(rgb), "word");
}

void TestXmlCommentImport::textsAreDecodedAndKeptAsTheyAre()
{
    const auto imported = import(
        packet("<chat vpos=\"1\">&lt;b&gt;太字&lt;/b&gt; &amp; &#x1F44D;&#x1F3FD; &quot;引用&quot;</chat>\n"
               "<chat vpos=\"2\"><![CDATA[<script>alert(1)</script> 🏳️‍🌈 👩🏽‍💻 🇯🇵]]></chat>\n"
               "<chat vpos=\"3\">一行目\r\n二行目</chat>\n"
               "<chat vpos=\"4\" deleted=\"1\"/>\n"
               "<chat vpos=\"5\">外<b>内</b>外</chat>"));
    QVERIFY2(imported->refusal.isEmpty(), qPrintable(imported->refusal));
    const auto comments = imported->store.comments();
    QCOMPARE(comments.size(), size_t(5));
    // Entities are decoded once and the result stays text: the decoded b tags are not read as
    // markup. The two numeric references join into one emoji with its skin tone.
    QCOMPARE(comments[0].body.toString(), QStringLiteral("<b>太字</b> & 👍🏽 \"引用\""));
    QCOMPARE(comments[1].body.toString(),
        QStringLiteral("<script>alert(1)</script> 🏳️‍🌈 👩🏽‍💻 🇯🇵"));
    // XML parsing turns a carriage return with line feed into a single line feed.
    QCOMPARE(comments[2].body.toString(), QStringLiteral("一行目\n二行目"));
    // An element without text still makes a comment, with an empty body; the count of 5 above
    // includes it.
    QCOMPARE(comments[3].body.toString(), QString());
    // Text inside a nested element is joined in place with the text around it, and the tags are
    // dropped.
    QCOMPARE(comments[4].body.toString(), QStringLiteral("外内外"));
}

// One fault refuses the whole file, even when the text before it could be read. The rows cover
// broken markup, a wrong or second root, times that are not numbers, and entities.
void TestXmlCommentImport::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("unclosed") << QByteArray("<packet><chat vpos=\"1\">本文</packet>");
    QTest::newRow("cut short") << QByteArray("<packet><chat vpos=\"1\">本文</chat>");
    QTest::newRow("another root") << QByteArray("<html><body>本文</body></html>");
    QTest::newRow("two roots") << QByteArray("<packet></packet><packet></packet>");
    QTest::newRow("vpos not a number") << packet("<chat vpos=\"abc\">本文</chat>");
    QTest::newRow("time not a number") << dList("<d p=\"x,1,25,0\">本文</d>");
    QTest::newRow("undeclared entity") << packet("<chat vpos=\"1\">&nope;</chat>");
    QTest::newRow("markup only") << QByteArray("<");
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, up to f with
    // 1,000,000. The ten uses of f would make 10,000,000 characters from a file of under a
    // kilobyte.
    QTest::newRow("entity bomb") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE packet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
        "<packet><chat vpos=\"1\">&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</chat></packet>");
}

void TestXmlCommentImport::refusals()
{
    QFETCH(QByteArray, file);
    const auto imported = import(file);
    QVERIFY2(!imported->refusal.isEmpty(), "the file was taken");
}

void TestXmlCommentImport::commentsComeInTimeOrderAndSurviveTheJsonExport()
{
    QByteArray chats;
    for (int i = 0; i < 3000; ++i) {
        // 7919 modulo 6000 scatters the times: i = 1, 2, 3, 4 gives 1919, 3838, 5757, 1676, so
        // file order and time order already differ at the fifth comment.
        const int vpos = (i * 7919) % 6000; // times out of order, many equal
        // Each arg() fills every place of the lowest marker left, so %1 puts i into both the
        // number and the body. The calls must stay in marker order, and inserted texts must hold
        // no marker.
        chats += QStringLiteral("<chat no=\"%1\" vpos=\"%2\" mail=\"%3\" user_id=\"user%4\" date=\"1714555800\">"
                                "コメント%1 w %5</chat>\n")
                     .arg(i)
                     .arg(vpos)
                     .arg(i % 3 == 0 ? "shita red" : "184")
                     .arg(i % 17)
                     .arg(i % 2 ? "🏳️‍🌈" : "(´・ω・`)")
                     .toUtf8();
    }
    // A byte-order mark and white space before the markup: still told by content.
    const auto xml = import("\xEF\xBB\xBF \n" + packet(chats));
    QVERIFY2(xml->refusal.isEmpty(), qPrintable(xml->refusal));
    const auto comments = xml->store.comments();
    QCOMPARE(comments.size(), size_t(3000));
    for (size_t i = 1; i < comments.size(); ++i) {
        QVERIFY(comments[i - 1].vposMs <= comments[i].vposMs);
        if (comments[i - 1].vposMs == comments[i].vposMs) // equal times keep the file's order
            QVERIFY(comments[i - 1].no.toNumber() < comments[i].no.toNumber());
    }

    // The same entry point now gets JSON. xml must stay alive until the last line, because its
    // store owns the texts that comments reads.
    const auto json = import(exportJson(comments));
    QVERIFY2(json->refusal.isEmpty(), qPrintable(json->refusal));
    // Comparing exported bytes covers every exported field at once, together with the order of the
    // comments.
    QCOMPARE(exportJson(json->store.comments()), exportJson(comments));
}

// No application object is created, so the import and export code run here must work without one.
QTEST_APPLESS_MAIN(TestXmlCommentImport)
#include "test_xml_comment_import.moc"
