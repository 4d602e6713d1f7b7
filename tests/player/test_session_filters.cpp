// The filters through the player's session, as a storm plays: hidden comments
// are not drawn, given no lane, logged in the chat or read aloud; an edit in the
// middle takes effect at the next frame, lines already in the chat included;
// the table keeps every comment and counts the hidden ones.
#include "comments/comment_rules.h"
#include "player/player_session.h"
#include "session_fixture.h"

#include "media_fixtures.h"

#include <QTemporaryDir>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// 600 comments over the first 1.9 s: every third a spoiler, every fifth from u7.
QByteArray stormFile()
{
    QByteArray json = "[";
    for (int i = 0; i < 600; ++i) {
        const char* body = i % 3 == 0 ? "ネタバレ注意 %1 (´・ω・`)"
            : i % 2                   ? "きた %1 👩🏽‍💻"
                                      : "草 %1 🏳️‍🌈";
        json += QStringLiteral(R"({"id":"c%1","vposMs":%2,"body":"%3","userId":"u%4"},)")
                    .arg(i)
                    .arg(i * 1900 / 600)
                    .arg(QString::fromUtf8(body).arg(i))
                    .arg(i % 5 == 0 ? 7 : i % 4)
                    .toUtf8();
    }
    json.chop(1);
    return json + "]";
}

// The comments on the picture at t that the filters let through.
int shownAt(const CommentStore& store, double tMs)
{
    int count = 0;
    for (const Comment& c : store.comments()) {
        const double elapsed = tMs - c.vposMs;
        count += !c.hidden && elapsed >= 0 && elapsed <= getDuration(c.body) * 1000;
    }
    return count;
}

QStringList chatBodies(ChatFeed& feed)
{
    QStringList bodies;
    for (int row = 0; row < feed.rowCount(); ++row)
        bodies << feed.data(feed.index(row), ChatFeed::BodyRole).toString();
    return bodies;
}

} // namespace

class TestSessionFilters : public QObject {
    Q_OBJECT
private slots:
    void hiddenCommentsReachNothingButTheTable();
};

void TestSessionFilters::hiddenCommentsReachNothingButTheTable()
{
    QTemporaryDir dir;
    Session s;
    const QString error = s.openSilentVideo(dir.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FilterSettings& filters = *s.session.filters();
    filters.setWords(QStringLiteral("  ﾈﾀﾊﾞﾚ  \n\n")); // half-width, spaces around, empty lines
    QVERIFY(s.import(stormFile()));
    CommentTableModel& table = *s.session.table();
    QCOMPARE(table.totalCount(), 600);
    QCOMPARE(table.hiddenCount(), 200);
    QVERIFY(table.data(table.index(0), CommentTableModel::HiddenRole).toBool()); // listed, marked
    QVERIFY(!table.data(table.index(1), CommentTableModel::HiddenRole).toBool());

    const CommentStore& store = s.session.library().store();
    CommentPass& pass = s.session.renderer().commentPass();
    ChatFeed& chat = *s.session.chat()->feed();
    for (int frame = 0; frame <= 57; ++frame) {
        const double t = frame / 30.0;
        if (frame == 30) // half-way through, u7 is hidden too
            filters.setUserIds(QStringLiteral("u7"));
        s.frameAt(t);
        QCOMPARE(pass.drawnCount() + pass.buriedCount(), shownAt(store, t * 1000));
        for (const QString& body : chatBodies(chat))
            QVERIFY2(!body.startsWith(u"ネタバレ"), qPrintable(body));
    }
    QCOMPARE(table.hiddenCount(), 200 + 80); // u7's comments that are not spoilers too
    for (const Comment& c : store.comments()) {
        if (c.body.startsWith(u"ネタバレ"))
            QVERIFY(!c.hasLane()); // never in a lane, so it left no hole
        if (c.hidden)
            QVERIFY(!chat.rowCount() || !chatBodies(chat).contains(c.body.toString()));
    }
    s.settle();
    for (const QString& said : s.said())
        QVERIFY2(!said.startsWith(u"ネタバレ"), qPrintable(said));
    QVERIFY(!s.said().isEmpty());

    // A pattern that does not compile is told in place, by its line; the others work.
    filters.setPatterns(QStringLiteral("^草\n(unclosed"));
    QVERIFY(filters.patternError().startsWith(QStringLiteral("正規表現エラー — 2行目: ")));
    QVERIFY(table.hiddenCount() > 280);
    filters.setPatterns(QString());
    QVERIFY(filters.patternError().isEmpty());

    // Emptying every list shows everything again, from the next frame.
    filters.setWords(QString());
    filters.setUserIds(QString());
    QCOMPARE(table.hiddenCount(), 0);
    s.frameAt(1.0);
    QCOMPARE(pass.drawnCount() + pass.buriedCount(), shownAt(store, 1000));
}

QTEST_MAIN(TestSessionFilters)
#include "test_session_filters.moc"
