// The id sets of the chat and the read-out: ids told apart by kind and value,
// kept after the comments they came from are gone, and packed.
#include "comments/comment_id_set.h"
#include "comments/text_pool.h"

#include <QTest>

#include <memory>

using namespace lumaflux;

class TestCommentIdSet : public QObject {
    Q_OBJECT
private slots:
    void idsAreToldApartByKindAndValue();
    void idsOutliveTheirComments();
    void aStormOfIdsStaysPacked();
};

void TestCommentIdSet::idsAreToldApartByKindAndValue()
{
    TextPool pool;
    const auto text = [&](QStringView t) { return CommentValue::text(pool.addText(t)); };
    const auto json = [&](const JsonValue& v) { return CommentValue::fromJson(v, pool); };
    const JsonObject tree{{QStringLiteral("a"), 1}};

    CommentIdSet set;
    for (const CommentValue& id :
        {text(u"5"), CommentValue::number(5), text(u""), CommentValue(), CommentValue::boolean(true), text(u"true"),
            json(JsonArray{1, 2}), json(tree), text(u"👍🏽 こんにちは")})
        QVERIFY2(set.insert(id), "a different id");
    QCOMPARE(set.size(), 9);

    // The same ids again, made anew: nothing is added.
    for (const CommentValue& id : {text(u"5"), CommentValue::number(5), text(u""), CommentValue(),
             CommentValue::boolean(true), json(JsonArray{1, 2}), json(tree), text(u"👍🏽 こんにちは")})
        QVERIFY2(!set.insert(id), "the same id");
    QVERIFY(set.contains(text(u"5")));
    QVERIFY(!set.contains(CommentValue::number(6)));
    QVERIFY(!set.contains(CommentValue::boolean(false)));
    QVERIFY(!set.contains(json(JsonArray{2, 1})));

    // 0 and -0 are one number.
    QVERIFY(set.insert(CommentValue::number(0)));
    QVERIFY(!set.insert(CommentValue::number(-0.0)));
}

void TestCommentIdSet::idsOutliveTheirComments()
{
    CommentIdSet set;
    {
        auto pool = std::make_unique<TextPool>();
        QVERIFY(set.insert(CommentValue::text(pool->addText(u"🏳️‍🌈 c-001"))));
        QVERIFY(set.insert(CommentValue::text(pool->addText(u"ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"))));
    } // an import replaced the store: its texts are gone
    TextPool other;
    QVERIFY(set.contains(CommentValue::text(other.addText(u"🏳️‍🌈 c-001"))));
    QVERIFY(!set.insert(CommentValue::text(other.addText(u"ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"))));

    set.clear();
    QCOMPARE(set.size(), 0);
    QCOMPARE(set.bytesReserved(), size_t(0));
    QVERIFY(!set.contains(CommentValue::text(other.addText(u"🏳️‍🌈 c-001"))));
    QVERIFY(set.insert(CommentValue::text(other.addText(u"🏳️‍🌈 c-001"))));
}

void TestCommentIdSet::aStormOfIdsStaysPacked()
{
    // Ten minutes of 20,000 comments a minute, ids as a comment file gives
    // them: texts, and numbers from files that write them so.
    constexpr int kIds = 200000;
    TextPool pool;
    CommentIdSet set;
    for (int i = 0; i < kIds; ++i) {
        const CommentValue id = i % 2 ? CommentValue::number(i) : CommentValue::text(pool.addText(QString::number(i)));
        QVERIFY(set.insert(id));
    }
    QCOMPARE(set.size(), kIds);
    for (int i = 0; i < kIds; i += 997) {
        QVERIFY(set.contains(CommentValue::number(i)) == bool(i % 2));
        QVERIFY(set.contains(CommentValue::text(pool.addText(QString::number(i)))) == !(i % 2));
    }
    // A key of about eight characters each and a view of it, with the hash
    // table's room to grow; a text allocated per id would take some 70 bytes.
    const double perId = double(set.bytesReserved()) / kIds;
    QVERIFY2(perId < 56, qPrintable(QStringLiteral("%1 bytes an id").arg(perId)));
}

QTEST_GUILESS_MAIN(TestCommentIdSet)
#include "test_comment_id_set.moc"
