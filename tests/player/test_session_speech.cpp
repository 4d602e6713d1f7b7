// Reading aloud through the player's session, over a fake engine: a comment
// the frame loop reaches is read once, a seek back does not read it again, an
// import does; a posted comment is read once, by the post and not the frames.
#include "player/player_session.h"
#include "session_fixture.h"

#include "media_fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lumaflux;
using namespace lumaflux::test;

class TestSessionSpeech : public QObject {
    Q_OBJECT
private slots:
    void frameLoopReadsACommentOnceUntilAnImport();
    void postIsReadOnce();
    void nothingIsReadWhileOff();
};

void TestSessionSpeech::frameLoopReadsACommentOnceUntilAnImport()
{
    QTemporaryDir dir;
    Session s;
    const QString error = s.openSilentVideo(dir.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray comments = R"([{"id":"a","body":"一秒","vposMs":1000},{"id":"b","body":"後","vposMs":1500}])";
    QVERIFY(s.import(comments));

    s.frameAt(1.0);
    QTRY_COMPARE(s.said(), QStringList{QStringLiteral("一秒")});
    s.frameAt(1.05); // frames go on over it
    s.frameAt(0.5);  // a seek back, and playback reaches it again
    s.frameAt(1.0);
    s.settle();
    QCOMPARE(s.said(), QStringList{QStringLiteral("一秒")});

    // The voice is read when the comment is reached.
    s.session.settings()->setVoicePreset(QStringLiteral("2"));
    s.frameAt(1.5);
    QTRY_COMPARE(s.said().size(), 2);
    QCOMPARE(s.said().last(), QStringLiteral("後"));
    QCOMPARE(s.engine->said.back().pitch, 0.5);

    // An import forgets what was read.
    QVERIFY(s.import(comments));
    s.frameAt(1.0);
    QTRY_COMPARE(s.said().size(), 3);
    QCOMPARE(s.said().last(), QStringLiteral("一秒"));
}

void TestSessionSpeech::postIsReadOnce()
{
    Session s;
    // Nothing is open: the media stays at 0, where the post lands.
    QVERIFY(s.session.chat()->postNewComment(QStringLiteral("  投稿です ")));
    QCOMPARE(s.session.library().store().size(), size_t(1));
    s.session.renderer().renderFrame();
    s.session.renderer().renderFrame();
    QTRY_COMPARE(s.said(), QStringList{QStringLiteral("投稿です")});
    s.settle();
    QCOMPARE(s.said().size(), 1);
}

void TestSessionSpeech::nothingIsReadWhileOff()
{
    Session s(false);
    QVERIFY(s.import(R"([{"body":"静か","vposMs":0}])"));
    s.session.renderer().renderFrame();
    QVERIFY(s.session.chat()->postNewComment(QStringLiteral("投稿")));
    s.settle();
    QVERIFY(!s.engine); // no engine was even made
    QCOMPARE(s.session.speech().backlog(), 0);

    // Switching it on starts the synthesiser before anything is due.
    s.session.settings()->setSpeechOn(true);
    QVERIFY(s.engine);
    QVERIFY(s.said().isEmpty());
}

QTEST_MAIN(TestSessionSpeech)
#include "test_session_speech.moc"
