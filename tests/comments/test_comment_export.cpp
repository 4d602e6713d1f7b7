// The export files byte for byte, and export-then-import giving the same comments.
#include "comments/comment_export.h"
#include "comments/comment_import.h"

#include <QTest>

using namespace lumaflux;

// Compares the JSON and CSV exports with whole expected byte arrays, so a change in key order,
// indentation, number form or escaping fails a test. Apart from the empty store, the comments come
// from one JSON sample that importStore turns into a CommentStore, so these tests lean on the
// importer as well. The last test sends an export back through the importer, compares the records
// field by field, and then compares the second export with the first.
class TestCommentExport : public QObject {
    Q_OBJECT
private slots:
    void emptyStore();
    void jsonText();
    void csvText();
    void exportThenImportGivesTheSameComments();
};

namespace {

// Moves the imported batch into a store of its own. A refused text gives an empty store and no
// failure here, so a broken sample shows up as a mismatch with the expected texts in jsonText and
// csvText.
CommentStore importStore(const QByteArray& json)
{
    ImportContext context;
    // A fixed instant and a fixed draw keep whatever the importer fills in the same on every run.
    context.importInstant = QStringLiteral("2026-01-02T03:04:05.678Z");
    context.random = [] { return 0.5; };
    ImportResult result = importCommentFile(json, context);
    CommentStore store;
    if (result.batch)
        store.replaceAll(std::move(*result.batch));
    return store;
}

// The string is raw, so its backslashes reach the JSON parser as JSON escapes. The first comment
// puts quotes, a comma and a line break where CSV and JSON need care, and an empty command between
// two words. The second has a number as id, a text as no, a time that needs an exponent, a control
// character and a lone surrogate, and it leaves out isPremium.
const QByteArray kSample = R"({"data":{"threads":[{"comments":[
    {"id":"c\"1","no":3,"vposMs":1234.5,"body":"引用\"と,\n改行","commands":["ue","","red"],"userId":"u\"1","isPremium":true,"postedAt":"2024-05-01T09:30:00.000Z"},
    {"id":7,"no":"x","vposMs":1e21,"body":"\u0001\ud800","commands":[],"userId":"u2","postedAt":1.5e-7}
]}]}})";

} // namespace

void TestCommentExport::emptyStore()
{
    CommentStore store;
    // Without comments the thread is still written, with a count of 0 and its list as [] on one
    // line. No line break follows the last brace.
    QCOMPARE(exportJson(store.comments()),
        QByteArray("{\n"
                   "    \"meta\": {\n"
                   "        \"status\": 200\n"
                   "    },\n"
                   "    \"data\": {\n"
                   "        \"threads\": [\n"
                   "            {\n"
                   "                \"id\": \"1000\",\n"
                   "                \"fork\": \"main\",\n"
                   "                \"commentCount\": 0,\n"
                   "                \"comments\": []\n"
                   "            }\n"
                   "        ]\n"
                   "    }\n"
                   "}"));
    // The byte order mark and the header row come even when no rows follow.
    QCOMPARE(exportCsv(store.comments()),
        QByteArray("\xEF\xBB\xBF再生時間(ms),再生時間(表記),コメント,コマンド,ユーザーID,プレミアム,投稿日時\n"));
}

void TestCommentExport::jsonText()
{
    const CommentStore store = importStore(kSample);
    const QByteArray expected = "{\n"
                                "    \"meta\": {\n"
                                "        \"status\": 200\n"
                                "    },\n"
                                "    \"data\": {\n"
                                "        \"threads\": [\n"
                                "            {\n"
                                "                \"id\": \"1000\",\n"
                                "                \"fork\": \"main\",\n"
                                "                \"commentCount\": 2,\n"
                                "                \"comments\": [\n"
                                "                    {\n"
                                "                        \"id\": \"c\\\"1\",\n"
                                "                        \"no\": 3,\n"
                                "                        \"vposMs\": 1234.5,\n"
                                "                        \"body\": \"引用\\\"と,\\n改行\",\n"
                                "                        \"commands\": [\n"
                                "                            \"ue\",\n"
                                "                            \"\",\n"
                                "                            \"red\"\n"
                                "                        ],\n"
                                "                        \"userId\": \"u\\\"1\",\n"
                                "                        \"isPremium\": true,\n"
                                "                        \"score\": 0,\n"
                                "                        \"postedAt\": \"2024-05-01T09:30:00.000Z\",\n"
                                "                        \"nicoruCount\": 0,\n"
                                "                        \"nicoruId\": null,\n"
                                "                        \"source\": \"leaf\",\n"
                                "                        \"isMyPost\": false\n"
                                "                    },\n"
                                "                    {\n"
                                "                        \"id\": 7,\n"
                                "                        \"no\": \"x\",\n"
                                "                        \"vposMs\": 1e+21,\n"
                                "                        \"body\": \"\\u0001\\ud800\",\n"
                                "                        \"commands\": [],\n"
                                "                        \"userId\": \"u2\",\n"
                                "                        \"isPremium\": false,\n"
                                "                        \"score\": 0,\n"
                                "                        \"postedAt\": 1.5e-7,\n"
                                "                        \"nicoruCount\": 0,\n"
                                "                        \"nicoruId\": null,\n"
                                "                        \"source\": \"leaf\",\n"
                                "                        \"isMyPost\": false\n"
                                "                    }\n"
                                "                ]\n"
                                "            }\n"
                                "        ]\n"
                                "    }\n"
                                "}";
    QCOMPARE(exportJson(store.comments()), expected);
}

void TestCommentExport::csvText()
{
    const CommentStore store = importStore(kSample);
    // 1234.5 ms shows as 00:01, the fraction of a second dropped. Minutes never turn into hours,
    // so 1e21 ms gives a 17-digit minute count. Quotes are doubled, and the line break stays
    // inside its quoted field. Commands are joined by one space, so the empty one leaves two
    // spaces in "ue  red". The lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF
    // BF BD.
    const QByteArray expected
        = "\xEF\xBB\xBF再生時間(ms),再生時間(表記),コメント,コマンド,ユーザーID,プレミアム,投稿日時\n"
          "1234.5,\"00:01\",\"引用\"\"と,\n改行\",\"ue  red\",\"u\"\"1\",1,\"2024-05-01T09:30:00.000Z\"\n"
          "1e+21,\"16666666666666666:00\",\"\x01\xEF\xBF\xBD\",\"\",\"u2\",0,\"1.5e-7\"\n";
    QCOMPARE(exportCsv(store.comments()), expected);
}

void TestCommentExport::exportThenImportGivesTheSameComments()
{
    const CommentStore first = importStore(kSample);
    const CommentStore second = importStore(exportJson(first.comments()));
    // The sizes must agree first, because the loop uses one index for both stores.
    QCOMPARE(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        const Comment& a = first.comments()[i];
        const Comment& b = second.comments()[i];
        QVERIFY(a.id == b.id);
        QVERIFY(a.no == b.no);
        // QCOMPARE lets doubles differ by a tiny relative amount; the comparison of the two export
        // texts at the end is the exact one.
        QCOMPARE(a.vposMs, b.vposMs);
        QCOMPARE(a.body, b.body);
        QCOMPARE(a.commands.size(), b.commands.size());
        for (size_t w = 0; w < a.commands.size(); ++w)
            QVERIFY(a.commands[w] == b.commands[w]);
        QCOMPARE(a.userId, b.userId);
        QCOMPARE(a.isPremium, b.isPremium);
        QVERIFY(a.postedAt == b.postedAt);
    }
    // And the second export is the same text.
    QCOMPARE(exportJson(second.comments()), exportJson(first.comments()));
}

// No application object is created, so code tested here must work without one.
QTEST_APPLESS_MAIN(TestCommentExport)
#include "test_comment_export.moc"
