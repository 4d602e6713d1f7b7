// The read-out with the real synthesiser: speech-dispatcher with espeak-ng,
// into the sound server that test.sh starts. A text is synthesised once, and
// three texts queued together are spoken one after another, each to its end.
// A machine without the synthesiser fails here: it is part of the program.
#include "speech/speech_reader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace lumaflux;
using State = SpeechEngine::State;

namespace {

// Records the sound server's default monitor (what every output plays) while it lives.
class MonitorRecording {
public:
    MonitorRecording()
    {
        m_process.start(QStringLiteral("parec"),
            {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    }
    ~MonitorRecording() { stop(); }
    bool started() { return m_process.waitForStarted(3000); }
    // Milliseconds of sound louder than a whisper.
    double stopAndMeasureLoudMs()
    {
        QTest::qWait(300); // the last of it through the server
        stop();
        const QByteArray bytes = m_process.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        const qsizetype count = bytes.size() / 2;
        const qsizetype loud = std::count_if(samples, samples + count, [](qint16 s) { return std::abs(int(s)) > 600; });
        return loud / 16.0;
    }

private:
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
    }
    QProcess m_process;
};

struct StateEvent {
    qint64 ms;
    State state;
};

} // namespace

class TestSpeechSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneTextIsSynthesisedOnce();
    void threeTextsAreSpokenOneAfterAnother();
    void fastAndLowVoicesChangeTheSpeed();

private:
    // How long each of the texts queued together was spoken, in order.
    std::vector<qint64> speakAll(const QStringList& texts, const QStringList& presets);

    // Speaking and Ready events since the mark, in order.
    std::vector<StateEvent> eventsSince(size_t mark) const
    {
        std::vector<StateEvent> found;
        for (size_t i = mark; i < m_events.size(); ++i)
            if (m_events[i].state == State::Speaking || m_events[i].state == State::Ready)
                found.push_back(m_events[i]);
        return found;
    }

    std::unique_ptr<SpeechReader> m_reader;
    QElapsedTimer m_clock;
    std::vector<StateEvent> m_events;
    QStringList m_spoken;
};

void TestSpeechSystem::initTestCase()
{
    m_clock.start();
    m_reader = std::make_unique<SpeechReader>();
    connect(m_reader.get(), &SpeechReader::engineStateChanged, this, [this](State state) {
        m_events.push_back({m_clock.elapsed(), state});
    });
    connect(m_reader.get(), &SpeechReader::spoken, this, [this](const QString& text) { m_spoken << text; });
}

void TestSpeechSystem::oneTextIsSynthesisedOnce()
{
    MonitorRecording monitor;
    QVERIFY2(monitor.started(), "parec (the sound server's recorder) did not start");

    // The first text also connects to speech-dispatcher, which it starts.
    m_reader->speak(QStringLiteral("てすと"), true, QStringLiteral("0"));
    QTRY_VERIFY2_WITH_TIMEOUT(m_reader->engine(), "no speech engine: is qt6-speech-speechd-plugin installed?", 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_reader->engine()->state() != State::Starting, "speech-dispatcher did not answer", 10000);
    QVERIFY2(m_reader->engine()->state() != State::Unavailable, "speech-dispatcher cannot be reached");
    QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList{QStringLiteral("てすと")}, 8000);
    QTest::qWait(500);

    const std::vector<StateEvent> events = eventsSince(0);
    // Ready once it connected, then Speaking and Ready for the one text, nothing more.
    QCOMPARE(events.size(), size_t(3));
    QCOMPARE(events[1].state, State::Speaking);
    QCOMPARE(events[2].state, State::Ready);
    QCOMPARE(m_reader->backlog(), 0);
    const double loudMs = monitor.stopAndMeasureLoudMs();
    QVERIFY2(loudMs > 100, qPrintable(QStringLiteral("%1 ms of sound on the monitor").arg(loudMs)));
}

std::vector<qint64> TestSpeechSystem::speakAll(const QStringList& texts, const QStringList& presets)
{
    const size_t mark = m_events.size();
    m_spoken.clear();
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_reader->speak(texts[i], true, presets[i]);
    if (!QTest::qWaitFor([&] { return m_spoken.size() == texts.size(); }, 15000))
        return {};
    QTest::qWait(300);
    const std::vector<StateEvent> events = eventsSince(mark);
    if (m_spoken != texts || events.size() != size_t(2 * texts.size()))
        return {};
    std::vector<qint64> spokenMs;
    for (size_t i = 0; i < events.size(); i += 2) {
        if (events[i].state != State::Speaking || events[i + 1].state != State::Ready)
            return {};
        spokenMs.push_back(events[i + 1].ms - events[i].ms);
    }
    return spokenMs;
}

void TestSpeechSystem::threeTextsAreSpokenOneAfterAnother()
{
    // A short text, a longer one and a long one: espeak-ng (not the dummy
    // module, whose one recorded message is the same for every text) takes
    // time by their length.
    const QStringList texts{QStringLiteral("あ"), QStringLiteral("こんにちは"),
        QStringLiteral("きょうは、いいてんきですね。さんぽに、いきましょう。")};
    const std::vector<qint64> spokenMs = speakAll(texts, {"0", "0", "0"});
    // Each one Speaking then Ready, in the order queued.
    QVERIFY2(spokenMs.size() == 3, qPrintable(m_spoken.join(u'|')));
    qInfo("spoken for %lld, %lld and %lld ms", spokenMs[0], spokenMs[1], spokenMs[2]);
    // None cut off: each lasts as long as its text.
    QVERIFY(spokenMs[0] > 100);
    QVERIFY(spokenMs[1] > spokenMs[0]);
    QVERIFY(spokenMs[2] > 2 * spokenMs[1]);
}

// The fast voice (1.6 x the normal rate) and the low one (0.8 x) reach the synthesiser.
void TestSpeechSystem::fastAndLowVoicesChangeTheSpeed()
{
    const QString text = QStringLiteral("きょうは、いいてんきですね。");
    const std::vector<qint64> spokenMs = speakAll({text, text, text}, {"0", "3", "2"});
    QCOMPARE(spokenMs.size(), size_t(3));
    qInfo("normal %lld ms, fast %lld ms, low %lld ms", spokenMs[0], spokenMs[1], spokenMs[2]);
    QVERIFY(spokenMs[1] < 0.85 * spokenMs[0]);
    QVERIFY(spokenMs[2] > 1.1 * spokenMs[0]);
}

QTEST_GUILESS_MAIN(TestSpeechSystem)
#include "test_speech_system.moc"
