// Importing comment files: layouts, the field mapping with its "given" rule,
// refusals, ordering, and what the records carry.
#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "comments/json_cursor.h"
#include "comments/json_writer.h"

#include <QTest>

using namespace lumaflux;

namespace {

// Feeds small JSON texts to importCommentFile and checks the records or the refusal that comes
// back. This context fixes the import time and hands out a short cycle of known draws, so values
// filled in for missing fields can be compared exactly. The counter is shared between copies of
// the function but new for each context, so the first missing id of an import is always
// 0.4170219611353406. Tests of accepted files mostly go through importOk, which also keeps the
// texts of the records alive; tests of refusals read the ImportResult directly.
ImportContext fixedContext()
{
    ImportContext context;
    context.importInstant = QStringLiteral("2026-01-02T03:04:05.678Z");
    auto counter = std::make_shared<int>(0);
    const double draws[] = {0.4170219611353406, 0.7203244934421581, 0.00011437481734488664};
    context.random = [counter, draws] { return draws[(*counter)++ % 3]; };
    return context;
}

// Gives the comments of a file that should be accepted. A refusal is logged with its reason and
// offset and yields an empty list, so callers check the size where an empty list could mislead
// them.
std::vector<Comment> importOk(const QByteArray& json, std::shared_ptr<TextPool>* keepPool = nullptr)
{
    // The records only point at texts in the batch's pool. Dropping the pool when this function
    // returns would leave every body and id dangling.
    static std::vector<std::shared_ptr<TextPool>> pools; // keeps texts alive for the test
    ImportResult result = importCommentFile(json, fixedContext());
    if (!result.batch) {
        qWarning() << "refused:" << result.failureDetail << "at" << result.failureOffset;
        return {};
    }
    auto comments = std::move(result.batch->comments);
    if (keepPool)
        *keepPool = std::move(result.batch->pool);
    else
        pools.push_back(std::move(result.batch->pool));
    return comments;
}

// Writes the commands as one comparable text. Words that are not text get angle brackets, so the
// number 1 gives <1> and cannot pass for the text "1"; null gives <>. An empty word leaves nothing
// between two bars.
QString words(const Comment& c)
{
    QStringList list;
    for (const auto& w : c.commands)
        list << (w.isText() ? w.textView().toString() : QStringLiteral("<%1>").arg(w.toDisplayText()));
    return list.join(u'|');
}

} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once for each row.
class TestCommentImport : public QObject {
    Q_OBJECT
private slots:
    void threadListLayoutKeepsThreadThenTimeOrder();
    void bareListLayout();
    void otherShapesGiveNoComments_data();
    void otherShapesGiveNoComments();
    void fieldMapping_data();
    void fieldMapping();
    void nonObjectElementGetsEveryFallback();
    void missingIdsGetDistinctRandomKeys();
    void carriedValuesKeepTheirKind();
    void lastDuplicateKeyWins();
    void refusals_data();
    void refusals();
    void nestingLimitCountsFromTheThreadListLayout_data();
    void nestingLimitCountsFromTheThreadListLayout();
    void decodesByteOrderMarksAndBadBytes();
};

// Comments of all threads are merged by vposMs, and equal times keep the order of the file: d at
// 50, then b and c at 100 with the first thread's b ahead, then a at 200. A thread without
// comments, one whose comments are not a list and the bare 7 add nothing, and the file is still
// accepted.
void TestCommentImport::threadListLayoutKeepsThreadThenTimeOrder()
{
    const auto comments = importOk(R"({"meta":{"status":200},"data":{"threads":[
        {"id":"1","comments":[{"id":"a","vposMs":200},{"id":"b","vposMs":100}]},
        {"id":"2","fork":"easy","comments":[{"id":"c","vposMs":100},{"id":"d","vposMs":50}]},
        {"id":"3"},
        {"comments":"not a list"},
        7]}})");
    QStringList ids;
    for (const auto& c : comments)
        ids << c.id.textView().toString();
    QCOMPARE(ids, QStringList({"d", "b", "c", "a"}));
}

void TestCommentImport::bareListLayout()
{
    const auto comments = importOk(R"([{"id":"x","vposMs":5},{"id":"y","vposMs":1}])");
    QCOMPARE(comments.size(), size_t(2));
    QCOMPARE(comments[0].id.textView(), u"y");
}

// These are valid JSON with no comments where the importer looks for them. The result is an empty
// batch, not a refusal; refusals_data holds the shapes that are turned away.
void TestCommentImport::otherShapesGiveNoComments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty list") << QByteArray("[]");
    QTest::newRow("object without data") << QByteArray(R"({"threads":[]})");
    QTest::newRow("data null") << QByteArray(R"({"data":null})");
    QTest::newRow("data list") << QByteArray(R"({"data":[{"threads":[]}]})");
    QTest::newRow("threads not a list") << QByteArray(R"({"data":{"threads":{"comments":[{}]}}})");
    // The second "data" replaces the first, so a comment already read from the first must not
    // survive.
    QTest::newRow("later data wins") << QByteArray(R"({"data":{"threads":[{"comments":[{}]}]},"data":0})");
    QTest::newRow("number") << QByteArray("5");
    // The top level is a text that happens to hold brackets; it is not parsed a second time.
    QTest::newRow("text") << QByteArray("\"[]\"");
    QTest::newRow("false") << QByteArray("false");
}

void TestCommentImport::otherShapesGiveNoComments()
{
    QFETCH(QByteArray, json);
    const ImportResult result = importCommentFile(json, fixedContext());
    QVERIFY(result.batch);
    QCOMPARE(result.batch->comments.size(), size_t(0));
}

// A field counts as given only if its value is not 0, false or empty text; otherwise the next name
// for it is tried, then the fallback. Fallbacks are the first draw for id, 0 for the time, empty
// text for the body, no commands, "user", not premium, and the import instant.
void TestCommentImport::fieldMapping_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("vposMs");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("premium");
    QTest::addColumn<QString>("postedAt");
    // These two must equal the instant and the first draw of fixedContext.
    const QString now = QStringLiteral("2026-01-02T03:04:05.678Z");
    const QString rnd = QStringLiteral("0.4170219611353406");
    QTest::newRow("all given") << QByteArray(
        R"({"id":"c1","no":9,"vposMs":1234.5,"body":"やあ","commands":["ue","red"],"userId":"u","isPremium":true,"postedAt":"2024-05-01T09:30:00.000Z"})")
                               << "c1" << 1234.5 << "やあ"
                               << "ue|red"
                               << "u" << true << "2024-05-01T09:30:00.000Z";
    // vpos counts in units of 10 ms, so 150 becomes 1500. A vposMs of 0 is treated like a missing
    // one.
    QTest::newRow("vposMs 0 falls to vpos") << QByteArray(R"({"vposMs":0,"vpos":150})") << rnd << 1500.0 << ""
                                            << ""
                                            << "user" << false << now;
    QTest::newRow("negative vpos") << QByteArray(R"({"vpos":-2.5})") << rnd << -25.0 << ""
                                   << ""
                                   << "user" << false << now;
    QTest::newRow("content when body empty") << QByteArray(R"({"body":"","content":"c"})") << rnd << 0.0 << "c"
                                             << ""
                                             << "user" << false << now;
    // The text is split at each single space and empty pieces are kept: "ue  red " gives ue, an
    // empty word, red and another empty word.
    QTest::newRow("commands text split at spaces") << QByteArray(R"({"commands":"ue  red "})") << rnd << 0.0 << ""
                                                   << "ue||red|"
                                                   << "user" << false << now;
    // Only the plain space separates words. The tab and the full-width space stay inside, so this
    // is one command.
    QTest::newRow("other white space stays in words") << QByteArray("{\"commands\":\"a\\tb\u3000c\"}") << rnd << 0.0 << ""
                                                      << QString::fromUtf8("a\tb\u3000c") << "user" << false << now;
    // An empty list counts as given, unlike the empty text in the next row, so mail is not read.
    QTest::newRow("empty list wins over mail") << QByteArray(R"({"commands":[],"mail":"red"})") << rnd << 0.0 << ""
                                               << ""
                                               << "user" << false << now;
    QTest::newRow("empty text falls to mail") << QByteArray(R"({"commands":"","mail":"big shita"})") << rnd << 0.0 << ""
                                              << "big|shita"
                                              << "user" << false << now;
    QTest::newRow("user_id") << QByteArray(R"({"userId":"","user_id":"alt"})") << rnd << 0.0 << ""
                             << ""
                             << "alt" << false << now;
    // Only the number 1 means premium here; the next two rows show that the text "1" and the
    // number 2 do not.
    QTest::newRow("premium 1") << QByteArray(R"({"premium":1})") << rnd << 0.0 << ""
                               << ""
                               << "user" << true << now;
    QTest::newRow("premium text 1") << QByteArray(R"({"premium":"1"})") << rnd << 0.0 << ""
                                    << ""
                                    << "user" << false << now;
    QTest::newRow("premium 2") << QByteArray(R"({"premium":2})") << rnd << 0.0 << ""
                               << ""
                               << "user" << false << now;
    // Any given value makes isPremium true, even the text "no".
    QTest::newRow("isPremium text") << QByteArray(R"({"isPremium":"no"})") << rnd << 0.0 << ""
                                    << ""
                                    << "user" << true << now;
    // A false isPremium does not settle it; premium is still asked, and either one is enough.
    QTest::newRow("isPremium false, premium 1") << QByteArray(R"({"isPremium":false,"premium":1})") << rnd << 0.0 << ""
                                                << ""
                                                << "user" << true << now;
    QTest::newRow("id 0 is not given") << QByteArray(R"({"id":0})") << rnd << 0.0 << ""
                                       << ""
                                       << "user" << false << now;
    QTest::newRow("postedAt empty") << QByteArray(R"({"postedAt":""})") << rnd << 0.0 << ""
                                    << ""
                                    << "user" << false << now;
    QTest::newRow("unknown keys ignored")
        << QByteArray(R"({"score":5,"nicoruCount":1,"source":"leaf","isMyPost":true,"x":{"deep":[1,2]}})") << rnd << 0.0
        << ""
        << ""
        << "user" << false << now;
    QTest::newRow("escaped key") << QByteArray(R"({"\u0062ody":"b"})") << rnd << 0.0 << "b"
                                 << ""
                                 << "user" << false << now;
}

void TestCommentImport::fieldMapping()
{
    QFETCH(QByteArray, element);
    // The element goes into a bare list, the shortest layout that is accepted.
    const auto comments = importOk("[" + element + "]");
    QCOMPARE(comments.size(), size_t(1));
    const Comment& c = comments[0];
    QTEST(c.id.textView().toString(), "id");
    QTEST(c.vposMs, "vposMs");
    QTEST(c.body.toString(), "body");
    QTEST(words(c), "commands");
    QTEST(c.userId.toString(), "userId");
    QTEST(c.isPremium, "premium");
    QTEST(c.postedAt.toDisplayText(), "postedAt");
    // The importer leaves the lane unset.
    QVERIFY(!c.hasLane());
}

// An element that is not an object is taken as one without any keys, so 42 still makes a comment.
// Only null in its place refuses the file.
void TestCommentImport::nonObjectElementGetsEveryFallback()
{
    const auto comments = importOk("[42]");
    QCOMPARE(comments.size(), size_t(1));
    const Comment& c = comments[0];
    QCOMPARE(c.id.textView(), u"0.4170219611353406");
    QCOMPARE(c.no.toNumber(), 0.0);
    QCOMPARE(c.vposMs, 0.0);
    QCOMPARE(c.body, u"");
    QVERIFY(c.commands.empty());
    QCOMPARE(c.userId, u"user");
    QCOMPARE(c.isPremium, false);
    QCOMPARE(c.postedAt.textView(), u"2026-01-02T03:04:05.678Z");
}

void TestCommentImport::missingIdsGetDistinctRandomKeys()
{
    // Uses the real clock and random source, since the fixed context could not show that they
    // work.
    ImportContext context = defaultImportContext();
    const ImportResult result = importCommentFile("[{},{},[],\"x\"]", context);
    QVERIFY(result.batch);
    QSet<QString> ids;
    for (const auto& c : result.batch->comments) {
        bool ok = false;
        // A made-up id is the decimal text of a draw, so it must read back as a number from 0 up
        // to but not including 1.
        const double value = c.id.textView().toDouble(&ok);
        QVERIFY(ok && value >= 0 && value < 1);
        ids.insert(c.id.textView().toString());
    }
    // All four elements lack an id; four different texts show that each got a draw of its own.
    QCOMPARE(ids.size(), 4);
    // The import instant is ISO 8601 UTC with milliseconds.
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                .match(result.batch->comments[0].postedAt.textView().toString())
                .hasMatch());
}

// id, no, postedAt and the commands keep the JSON kind they had in the file. Lists and objects are
// kept whole and can be written out again, which the export needs.
void TestCommentImport::carriedValuesKeepTheirKind()
{
    const auto comments = importOk(R"([{"id":5,"no":"7","postedAt":1700000000000,"commands":[1,null,"ue",{"a":[]},true]},
                                       {"id":"5","no":[1],"postedAt":{"t":1}}])");
    QCOMPARE(comments.size(), size_t(2));
    QVERIFY(comments[0].id.isNumber());
    QCOMPARE(comments[0].id.toNumber(), 5.0);
    QVERIFY(comments[1].id.isText());
    QVERIFY(!(comments[0].id == comments[1].id)); // the number 5 and the text 5 differ
    QCOMPARE(comments[0].no.textView(), u"7");
    QCOMPARE(comments[0].postedAt.toNumber(), 1700000000000.0);
    QCOMPARE(words(comments[0]), QString("<1>|<>|ue|<{\"a\":[]}>|<true>"));
    QCOMPARE(writeCompactJson(comments[1].no.toJson()), QByteArray("[1]"));
    QCOMPARE(writeCompactJson(comments[1].postedAt.toJson()), QByteArray(R"({"t":1})"));
}

// A later key replaces the earlier one even when its value does not count as given. The false
// wipes out vposMs 1, so vpos 3 is used and gives 30, not 1.
void TestCommentImport::lastDuplicateKeyWins()
{
    const auto comments = importOk(R"([{"body":"first","vposMs":1,"body":"second","vposMs":false,"vpos":3}])");
    QCOMPARE(comments[0].body, u"second");
    QCOMPARE(comments[0].vposMs, 30.0);
    // The same holds for a whole list of comments: the one read first is dropped.
    const auto threads = importOk(R"({"data":{"threads":[{"comments":[{"id":"old"}],"comments":[{"id":"new"}]}]}})");
    QCOMPARE(threads.size(), size_t(1));
    QCOMPARE(threads[0].id.textView(), u"new");
}

// One bad spot refuses the whole file. Apart from broken JSON, that is null in place of the top
// level, a thread or an element, or a given field of the wrong kind. Nothing is converted: the
// text "100" is no vposMs. An empty list or object counts as given, so it is refused as a userId
// or content, whereas false or 0 would merely be skipped.
void TestCommentImport::refusals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << QByteArray("{\"data\":");
    QTest::newRow("trailing text") << QByteArray("[] x");
    QTest::newRow("null top level") << QByteArray("null");
    QTest::newRow("null thread") << QByteArray(R"({"data":{"threads":[null]}})");
    QTest::newRow("null element") << QByteArray("[{}, null]");
    QTest::newRow("null element in thread") << QByteArray(R"({"data":{"threads":[{"comments":[null]}]}})");
    QTest::newRow("body number") << QByteArray(R"([{"body":12}])");
    QTest::newRow("content object") << QByteArray(R"([{"content":{}}])");
    QTest::newRow("userId list") << QByteArray(R"([{"userId":[]}])");
    QTest::newRow("user_id true") << QByteArray(R"([{"user_id":true}])");
    QTest::newRow("commands number") << QByteArray(R"([{"commands":3}])");
    QTest::newRow("mail object") << QByteArray(R"([{"mail":{}}])");
    QTest::newRow("id true") << QByteArray(R"([{"id":true}])");
    QTest::newRow("id list") << QByteArray(R"([{"id":[1]}])");
    QTest::newRow("vposMs text") << QByteArray(R"([{"vposMs":"100"}])");
    QTest::newRow("vpos true") << QByteArray(R"([{"vpos":true}])");
}

void TestCommentImport::refusals()
{
    QFETCH(QByteArray, json);
    const ImportResult result = importCommentFile(json, fixedContext());
    // A refusal gives no batch at all, not the comments read up to that point.
    QVERIFY(!result.batch);
    QVERIFY(!result.failureDetail.isEmpty());
}

// Nesting is counted as in the thread-list layout, also in a bare list, so a file
// that imports can be exported in that layout and imported again. Each row puts
// a stack of lists at "@", whose first list sits at the given depth.
void TestCommentImport::nestingLimitCountsFromTheThreadListLayout_data()
{
    QTest::addColumn<QByteArray>("layout");
    // The depth is that of the first list put at "@", with the outermost object or list of the
    // thread-list layout as level 0 for a member at level 1.
    QTest::addColumn<int>("depth");
    QTest::newRow("top member") << QByteArray(R"({"x":@})") << 1;
    QTest::newRow("data not an object") << QByteArray(R"({"data":@})") << 1;
    QTest::newRow("data member") << QByteArray(R"({"data":{"x":@}})") << 2;
    QTest::newRow("threads not a list") << QByteArray(R"({"data":{"threads":{"x":@}}})") << 3;
    QTest::newRow("thread not an object") << QByteArray(R"({"data":{"threads":[@]}})") << 3;
    QTest::newRow("thread member") << QByteArray(R"({"data":{"threads":[{"x":@}]}})") << 4;
    QTest::newRow("comments not a list") << QByteArray(R"({"data":{"threads":[{"comments":{"x":@}}]}})") << 5;
    QTest::newRow("thread element") << QByteArray(R"({"data":{"threads":[{"comments":[@]}]}})") << 5;
    // In the text this list is only one level down. It counts as 5, like the row above, because
    // that is where an export would put it.
    QTest::newRow("bare element") << QByteArray("[@]") << 5;
    QTest::newRow("thread comment member") << QByteArray(R"({"data":{"threads":[{"comments":[{"x":@}]}]}})") << 6;
    QTest::newRow("bare comment member") << QByteArray(R"([{"x":@}])") << 6;
    // Unlike the ignored "x", the value of "no" is kept, so the export writes these lists out
    // again at the same depth.
    QTest::newRow("kept member") << QByteArray(R"([{"no":@}])") << 6;
    QTest::newRow("command") << QByteArray(R"([{"commands":[@]}])") << 7;
}

void TestCommentImport::nestingLimitCountsFromTheThreadListLayout()
{
    QFETCH(QByteArray, layout);
    QFETCH(int, depth);
    // Nothing before the "@" changes when it is replaced, so this is also the offset of the first
    // inserted bracket.
    const qsizetype at = layout.indexOf('@');
    // Puts count lists inside one another in place of the "@"; a count of 3 gives [[[]]].
    const auto withLists = [&](int count) {
        return QByteArray(layout).replace("@", QByteArray(count, '[') + QByteArray(count, ']'));
    };
    // The lists fill the levels from depth up to and including kMaxDepth. With depth 5 that is
    // kMaxDepth - 4 lists.
    const int fits = JsonCursor::kMaxDepth - depth + 1;

    ImportResult deepest = importCommentFile(withLists(fits), fixedContext());
    QVERIFY2(deepest.batch, qPrintable(deepest.failureDetail));
    // The deepest file that is accepted must survive an export and a second import. If a bare list
    // were counted from its own top, its export could exceed the limit.
    ImportResult again = importCommentFile(exportJson(deepest.batch->comments), fixedContext());
    QVERIFY2(again.batch, qPrintable(again.failureDetail));
    QCOMPARE(again.batch->comments.size(), deepest.batch->comments.size());

    const ImportResult tooDeep = importCommentFile(withLists(fits + 1), fixedContext());
    QVERIFY(!tooDeep.batch);
    QCOMPARE(tooDeep.failureDetail, QStringLiteral("nested too deeply"));
    // The first bracket is at "at", so bracket number fits + 1 is at "at + fits". The error points
    // there and not at the start of the stack.
    QCOMPARE(tooDeep.failureOffset, at + fits); // on the list one level too deep
}

void TestCommentImport::decodesByteOrderMarksAndBadBytes()
{
    // FF FE marks UTF-16 with the low byte first, so the loop adds each unit's low byte and then
    // its high byte, zero bytes included.
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar ch : QString::fromUtf8(R"([{"body":"あ"}])")) {
        utf16le += char(ch.unicode() & 0xFF);
        utf16le += char(ch.unicode() >> 8);
    }
    QCOMPARE(importOk(utf16le)[0].body, u"あ");
    // The UTF-8 mark is skipped; left in place, it would stand before the list as stray text.
    QCOMPARE(importOk("\xEF\xBB\xBF[{\"body\":\"b\"}]")[0].body, u"b");
    // C3 opens a two-byte character but z cannot continue it. The stray byte alone becomes U+FFFD
    // and z is kept, so damaged bytes do not refuse a file.
    QCOMPARE(importOk("[{\"body\":\"a\xC3z\"}]")[0].body, QString::fromUtf16(u"a\uFFFDz"));
}

QTEST_APPLESS_MAIN(TestCommentImport)
#include "test_comment_import.moc"
