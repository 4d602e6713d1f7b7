// The viewer's filters: each kind of entry, folding of case and width, bad
// patterns, and the marks the library keeps over imports and posts.
#include "comments/comment_filter.h"
#include "comments/comment_library.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumaflux;

namespace {

// Comments whose texts live in this fixture's pool.
struct Records {
    CommentStore store;

    Records()
    {
        // Each row serves certain filter entries: full-width letters, half-width kana with a
        // separate voicing mark, mixed case, a run of digits, an emoji sequence. The last row's
        // command is neither a position nor a colour.
        const struct {
            const char16_t* body;
            const char16_t* userId;
            QStringList commands;
        } rows[] = {
            {u"きたああああ", u"u1", {}},
            {u"ＷＷＷ草", u"u2", {"shita"}},
            {u"ｶﾞｯｶﾘ", u"u3", {"red", "big"}},
            {u"Spoiler: the END 👩🏽‍💻", u"troll", {}},
            {u"8888888", u"u5", {"ue", "blue"}},
            {u"🏳️‍🌈 にじ", u"u6", {"184"}},
        };
        CommentBatch batch;
        double t = 0;
        for (const auto& row : rows) {
            NewComment c;
            c.body = QString::fromUtf16(row.body);
            c.userId = QString::fromUtf16(row.userId);
            c.commands = row.commands;
            // Times run from 100 to 600 in row order, so the store's order by time is the order of
            // the rows. The expected texts joined by "|" depend on that.
            c.vposMs = t += 100;
            store.addComment(c);
        }
    }

    // The bodies of the records the filter hides, joined by "|".
    QString hiddenBy(const FilterLists& lists)
    {
        const CommentFilter filter(lists);
        FoldedBodies folded;
        // The folded bodies are brought up to the store's current version before the filter reads
        // them.
        folded.update(store.comments(), store.commentsVersion());
        // Sets the hidden mark on the records themselves, hence the renderer's writable view, and
        // returns how many it hid.
        const size_t count = applyFilter(filter, store.commentsForRenderer(), &folded);
        QStringList hidden;
        for (const Comment& c : store.comments())
            if (c.hidden)
                hidden << c.body.toString();
        // A returned count that disagrees with the marks gives a text no row expects, so each data
        // row checks the count too.
        return size_t(hidden.size()) == count ? hidden.join(u'|') : QStringLiteral("count differs");
    }
};

} // namespace

// The first two tests run filters directly on the fixture's store. The last goes through
// CommentLibrary, which has to keep marks, count and signal in step by itself.
class TestCommentFilter : public QObject {
    Q_OBJECT
private slots:
    void eachKindHidesItsComments_data();
    void eachKindHidesItsComments();
    void badPatternsAreReportedAndTheRestStillWork();
    void theLibraryKeepsTheMarksOverImportsAndPosts();
};

void TestCommentFilter::eachKindHidesItsComments_data()
{
    QTest::addColumn<FilterLists>("lists");
    QTest::addColumn<QString>("hidden");
    // The four lists of FilterLists are, in order, words, patterns, user ids and commands; these
    // helpers fill just the first or the second.
    auto words = [](QStringList w) { return FilterLists{w, {}, {}, {}}; };
    auto patterns = [](QStringList p) { return FilterLists{{}, p, {}, {}}; };

    QTest::newRow("nothing") << FilterLists{} << "";
    // Every text contains the empty word and matches the empty pattern, so empty entries must be
    // skipped or they would hide everything.
    QTest::newRow("empty entries") << FilterLists{{""}, {""}, {""}, {""}} << "";
    QTest::newRow("word") << words({"きた"}) << "きたああああ";
    QTest::newRow("word in other case") << words({"spoiler"}) << "Spoiler: the END 👩🏽‍💻";
    QTest::newRow("half-width word, full-width body") << words({"www"}) << "ＷＷＷ草";
    // ｶﾞ is two characters and ガ is one, so folding has to join the voicing mark to its letter as
    // well as change the width.
    QTest::newRow("full-width word, half-width kana body") << words({"ガッカリ"}) << "ｶﾞｯｶﾘ";
    QTest::newRow("emoji sequence") << words({"🏳️‍🌈"}) << "🏳️‍🌈 にじ";
    QTest::newRow("hiragana is not katakana") << words({"キタ"}) << "";
    QTest::newRow("pattern") << patterns({"^8{5,}$"}) << "8888888";
    QTest::newRow("pattern is case-sensitive unless asked") << patterns({"end"}) << "";
    QTest::newRow("pattern asking for no case") << patterns({"(?i)end"}) << "Spoiler: the END 👩🏽‍💻";
    QTest::newRow("two patterns") << patterns({"^き", "草$"}) << "きたああああ|ＷＷＷ草";
    QTest::newRow("user id") << FilterLists{{}, {}, {"troll"}, {}} << "Spoiler: the END 👩🏽‍💻";
    // "Troll" differs from "troll" in case and "u" is only the start of "u1"; neither may match.
    QTest::newRow("user id is exact") << FilterLists{{}, {}, {"Troll", "u"}, {}} << "";
    QTest::newRow("position command") << FilterLists{{}, {}, {}, {"shita"}} << "ＷＷＷ草";
    // Only red and blue occur in the records, on the third and fifth rows.
    QTest::newRow("every colour") << FilterLists{{}, {}, {}, {"red", "blue", "green", "yellow", "purple", "black"}}
                                  << "ｶﾞｯｶﾘ|8888888";
    QTest::newRow("kinds together") << FilterLists{{"にじ"}, {}, {"u1"}, {"big"}}
                                    << "きたああああ|ｶﾞｯｶﾘ|🏳️‍🌈 にじ";
}

void TestCommentFilter::eachKindHidesItsComments()
{
    QFETCH(FilterLists, lists);
    Records records;
    QTEST(records.hiddenBy(lists), "hidden");
    // Emptying the lists shows everything again.
    QCOMPARE(records.hiddenBy({}), QString());
}

void TestCommentFilter::badPatternsAreReportedAndTheRestStillWork()
{
    // The first pattern lacks its closing bracket, the third has a reversed range and the fourth
    // repeats nothing. Only the second is valid.
    const FilterLists lists{{}, {"(unclosed", "^8+$", "[z-a]", "*"}, {}, {}};
    const CommentFilter filter(lists);
    QCOMPARE(filter.patternErrors().size(), size_t(3));
    // The index counts places in the list as given, valid patterns included, so the errors are at
    // 0, 2 and 3 and not 0, 1 and 2.
    QCOMPARE(filter.patternErrors()[0].index, 0);
    QCOMPARE(filter.patternErrors()[1].index, 2);
    QCOMPARE(filter.patternErrors()[2].index, 3);
    QVERIFY(!filter.patternErrors()[0].message.isEmpty());
    Records records;
    QCOMPARE(records.hiddenBy(lists), QStringLiteral("8888888"));
}

void TestCommentFilter::theLibraryKeepsTheMarksOverImportsAndPosts()
{
    CommentLibrary library;
    QSignalSpy changed(&library, &CommentLibrary::hiddenChanged);
    library.setFilters(FilterLists{{"ｎｇ"}, {}, {}, {}});
    QCOMPARE(changed.size(), 0); // nothing to hide yet

    QByteArray json = "[";
    // The first arg fills both places marked %1, the second fills %2. Every fourth body starts
    // with NG, which makes 500 of the 2000.
    for (int i = 0; i < 2000; ++i)
        json += QStringLiteral(R"({"vposMs":%1,"body":"%2 %1"},)").arg(i).arg(i % 4 ? "ok" : "NG").toUtf8();
    // This element has no comma after it and closes the list.
    json += R"({"vposMs":5,"body":"last"}])";
    ImportResult imported = importCommentFile(json, defaultImportContext());
    library.applyImport(std::move(*imported.batch));
    QCOMPARE(library.hiddenCount(), size_t(500));
    // One signal for the whole import, not one per hidden comment.
    QCOMPARE(changed.size(), 1);

    NewComment post;
    post.body = QStringLiteral("ng ワード");
    // 1000.5 falls between two imported times, so the post goes into the middle and moves the
    // later records along.
    post.vposMs = 1000.5;
    const Comment posted = library.addPostedComment(post);
    QVERIFY(posted.hidden);
    QCOMPARE(library.hiddenCount(), size_t(501));
    // Every mark sits on the record it belongs to, the post in the middle included.
    for (const Comment& c : library.store().comments())
        QCOMPARE(c.hidden, foldForFilter(c.body).contains(u"ng"));

    library.setFilters({});
    QCOMPARE(library.hiddenCount(), size_t(0));
    // After the import's signal come one for the post and one for emptying the lists.
    QCOMPARE(changed.size(), 3);
}

QTEST_GUILESS_MAIN(TestCommentFilter)
#include "test_comment_filter.moc"
