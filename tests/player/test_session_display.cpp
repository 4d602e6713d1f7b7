// The display settings through the player's session: the time offset moves the
// picture, the chat (its lines' times too) and the read-out together, a post
// lands where it shows, and a click in the table jumps to where the comment shows.
#include "player/player_session.h"
#include "session_fixture.h"

#include <QTemporaryDir>

using namespace lumaflux;
using namespace lumaflux::test;

class TestSessionDisplay : public QObject {
    Q_OBJECT
private slots:
    void theOffsetMovesEverythingTogether();
};

void TestSessionDisplay::theOffsetMovesEverythingTogether()
{
    QTemporaryDir dir;
    Session s;
    const QString error = s.openSilentVideo(dir.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(s.import(R"([{"id":"a","vposMs":300,"body":"最初のコメント 👋🏻","userId":"u1"},
                         {"id":"b","vposMs":600,"body":"🏳️‍🌈 にじ","userId":"u2"}])"));
    s.session.display()->setOffsetSeconds(1.0);
    ChatFeed& chat = *s.session.chat()->feed();
    CommentPass& pass = s.session.renderer().commentPass();

    s.frameAt(0.8); // the file's 0.3 s shows at 1.3 s: nothing yet
    QCOMPARE(chat.rowCount(), 0);
    QCOMPARE(pass.drawnCount(), 0);
    s.frameAt(1.35);
    QCOMPARE(chat.rowCount(), 1);
    QCOMPARE(chat.data(chat.index(0), ChatFeed::TimeRole).toString(), QStringLiteral("00:01")); // when it shows
    QCOMPARE(pass.drawnCount(), 1);
    s.settle();
    QCOMPARE(s.said(), QStringList{QStringLiteral("最初のコメント 👋🏻")});

    // Posted at 1.35 s of the video: at 0.35 s on the file's timeline, so it shows now.
    QVERIFY(s.session.chat()->postNewComment(QStringLiteral("今ここ")));
    const auto stored = s.session.library().store().comments();
    QCOMPARE(stored.size(), size_t(3));
    QCOMPARE(stored[1].body, u"今ここ"); // between the two, in time order
    QCOMPARE(stored[1].vposMs, 350.0);

    // A row click goes to where the comment shows, 1 s after its own time.
    QSignalSpy seeks(&s.session, &PlayerSession::seekRequested);
    s.session.jumpToRow(2); // "b" at 0.6 s of the file, the table in time order
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.at(0).at(0).toDouble(), 1.6);

    // A new offset relabels the lines in the list.
    s.session.display()->setOffsetSeconds(-0.2);
    QCOMPARE(chat.data(chat.index(0), ChatFeed::TimeRole).toString(), QStringLiteral("00:00"));
}

QTEST_MAIN(TestSessionDisplay)
#include "test_session_display.moc"
