// Store changes: replace-all and add-one keep stable time order and bump the version once.
#include "comments/comment_id_set.h"
#include "comments/comment_import.h"
#include "comments/comment_store.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace lumaflux;

// Checks how comments are ordered, versioned and identified. batchOf builds a batch in the order
// given, the store takes it through replaceAll or a single post through addComment, and idsOf
// reads the resulting order back as text. Equal times are used throughout, because keeping their
// order is the rule a changed sort or insert would break first. sortByTime and CommentIdSet are
// also tested on their own, without a store.
class TestCommentStore : public QObject {
    Q_OBJECT
private slots:
    void postedCommentGoesAfterRecordsOfTheSameTime();
    void replaceAllSortsStablyAndDropsPosts();
    void lanesSurviveOtherPosts();
    void sortMatchesAStableSortOnAnyTimes();
    void idSetsTellIdsApartByKindAndValue();
};

// Leaves the comments in the order given, so any sorting seen later was done by the store. The id
// texts are added to the batch's own pool, and the values are built from what the pool returns.
static CommentBatch batchOf(std::initializer_list<std::pair<const char16_t*, double>> items)
{
    CommentBatch batch;
    for (const auto& [id, time] : items) {
        Comment c;
        c.id = CommentValue::text(batch.pool->addText(QStringView(id)));
        c.vposMs = time;
        batch.comments.push_back(c);
    }
    return batch;
}

// Copies the ids into strings of their own, so two states can be compared as plain lists.
static QStringList idsOf(const CommentStore& store)
{
    QStringList ids;
    for (const auto& c : store.comments())
        ids << c.id.textView().toString();
    return ids;
}

void TestCommentStore::postedCommentGoesAfterRecordsOfTheSameTime()
{
    CommentStore store;
    QCOMPARE(store.commentsVersion(), quint64(0));
    store.replaceAll(batchOf({{u"a", 100}, {u"b", 500}, {u"c", 500}, {u"d", 500}, {u"e", 900}}));
    // The version counts changes, not comments: five records raise it by one.
    QCOMPARE(store.commentsVersion(), quint64(1));

    NewComment post;
    post.id = QStringLiteral("1700000000000");
    post.no = 6;
    // The same time as b, c and d. The post has to land behind all three and before e, at index 4.
    post.vposMs = 500;
    post.body = QStringLiteral("新しい");
    post.commands = {QStringLiteral("184")};
    post.userId = QStringLiteral("my_user");
    post.isPremium = true;
    post.postedAt = QStringLiteral("2024-05-01T09:30:00.000Z");
    const Comment& added = store.addComment(post);
    QCOMPARE(added.body, u"新しい");
    QCOMPARE(added.commands.size(), size_t(1));
    QCOMPARE(added.no.toNumber(), 6.0);
    // A new post starts without a lane, even when it lands among existing comments.
    QVERIFY(!added.hasLane());
    QCOMPARE(idsOf(store), QStringList({"a", "b", "c", "d", "1700000000000", "e"}));
    QCOMPARE(store.commentsVersion(), quint64(2));
}

void TestCommentStore::replaceAllSortsStablyAndDropsPosts()
{
    CommentStore store;
    store.addComment(NewComment{QStringLiteral("mine"), 1, 5});
    // Puts something in the filtered list, so the check below shows that replaceAll emptied it.
    store.setFilteredComments({0});
    store.replaceAll(batchOf({{u"x", 300}, {u"y", 100}, {u"z", 300}, {u"w", 100}}));
    // y and w share 100 ms, x and z share 300 ms; both pairs keep the order they had in the batch.
    QCOMPARE(idsOf(store), QStringList({"y", "w", "x", "z"}));
    QVERIFY(store.filteredComments().empty());
    // One step for the post and one for the replacement. Setting the filtered list doesn't count
    // as a change of comments.
    QCOMPARE(store.commentsVersion(), quint64(2));
}

void TestCommentStore::lanesSurviveOtherPosts()
{
    CommentStore store;
    store.replaceAll(batchOf({{u"a", 100}, {u"b", 200}}));
    store.commentsForRenderer()[1].assignedLane = 3;
    // At 150 ms the post goes between a and b and moves b from index 1 to 2. The lane must move
    // along with the comment rather than stay with the index.
    store.addComment(NewComment{QStringLiteral("p"), 3, 150});
    QCOMPARE(store.comments()[2].id.textView(), u"b");
    QCOMPARE(store.comments()[2].assignedLane, 3);
}

void TestCommentStore::sortMatchesAStableSortOnAnyTimes()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, -0.0, -inf, inf, -1e300, 1e300, -5e-324, 5e-324, 1234.5, -1234.5};
    std::vector<Comment> comments(20000);
    // A fixed seed gives the same sequence on every run, so a failure can be repeated. The
    // unsigned multiplication wraps by definition.
    uint32_t state = 12345;
    for (size_t i = 0; i < comments.size(); ++i) {
        // The top four bits pick a special time in 3 of 16 cases; otherwise the time is a whole
        // number from -500 to 1499. With 20000 comments on so few values, ties are frequent. NaN
        // is left out, because the comparison below would then no longer be a valid ordering.
        state = state * 1664525u + 1013904223u;
        comments[i].vposMs = (state >> 28) < 3 ? special[(state >> 8) % std::size(special)]
                                               : double(int(state % 2000) - 500);
        comments[i].no = CommentValue::number(double(i)); // the original position
    }
    std::vector<Comment> expected = comments;
    // The reference result. 0.0 and -0.0 are equal under this comparison and must keep their
    // original order, so a sort on the raw bits that separates them would fail.
    std::stable_sort(
        expected.begin(), expected.end(), [](const Comment& a, const Comment& b) { return a.vposMs < b.vposMs; });
    sortByTime(comments);
    // Comparing the original positions instead of the times also reveals two swapped comments with
    // equal times.
    for (size_t i = 0; i < comments.size(); ++i)
        QCOMPARE(comments[i].no.toNumber(), expected[i].no.toNumber());
}

// The spoken and the logged ids: the number 5 and the text 5 are two ids, 0 and
// -0 are one, and so are two NaNs; other kinds go by their text.
void TestCommentStore::idSetsTellIdsApartByKindAndValue()
{
    const CommentValue text5 = CommentValue::text(u"5");
    const CommentValue number5 = CommentValue::number(5);
    const CommentValue emoji = CommentValue::text(u"👨‍👩‍👧‍👦コメ");
    const CommentValue zero = CommentValue::number(0.0);
    const CommentValue minusZero = CommentValue::number(-0.0);
    const CommentValue nan = CommentValue::number(std::numeric_limits<double>::quiet_NaN());
    const CommentValue yes = CommentValue::boolean(true);
    const CommentValue null;
    CommentIdSet set;
    // insert returns true for a new id and false for one already in the set.
    QVERIFY(set.insert(text5));
    QVERIFY(!set.contains(number5));
    QVERIFY(set.insert(number5));
    QVERIFY(!set.insert(CommentValue::text(QStringLiteral("5")))); // the same text held elsewhere
    QVERIFY(set.insert(emoji));
    QVERIFY(set.contains(CommentValue::text(QStringLiteral("👨‍👩‍👧‍👦コメ"))));
    // Stored as -0 and looked up as 0: the bits differ though the numbers are equal, so hashing
    // the raw bits alone would miss it.
    QVERIFY(set.insert(minusZero));
    QVERIFY(set.contains(zero));
    QVERIFY(!set.insert(zero));
    QVERIFY(set.insert(nan));
    // NaN is not equal to itself, so a plain == on the numbers would let a second one in.
    QVERIFY(!set.insert(CommentValue::number(std::numeric_limits<double>::quiet_NaN())));
    QVERIFY(set.insert(yes));
    QVERIFY(!set.contains(CommentValue::boolean(false)));
    // A default-made value is null, and null counts as an id of its own that can be held once.
    QVERIFY(set.insert(null));
    QVERIFY(!set.insert(CommentValue()));
    set.clear();
    // Goes through the text, number, boolean and null ids again, so a clear that forgot one kind
    // would be noticed.
    for (const CommentValue& id : {text5, number5, emoji, zero, nan, yes, null})
        QVERIFY(!set.contains(id));
}

QTEST_APPLESS_MAIN(TestCommentStore)
#include "test_comment_store.moc"
