// The read-out queue over a fake engine: the toggle, the voices, the 10 ms
// hand-over, one utterance at a time in order, and an engine that fails or
// falls silent. Also how the voices reach the system's synthesiser.
#include "speech/speech_reader.h"
#include "speech/system_speech_engine.h"
#include "speech/voice_presets.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace lumaflux;
using State = SpeechEngine::State;

namespace {

class FakeEngine final : public SpeechEngine {
public:
    State state() const override { return current; }
    bool say(const Utterance& utterance) override
    {
        said.push_back(utterance);
        saidAtMs.push_back(clock ? clock->elapsed() : -1);
        if (!accepts)
            return false;
        if (failsAtOnce)
            report(State::Error);
        return true;
    }
    void report(State state)
    {
        current = state;
        reportState(state);
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Utterance& u : said)
            list << u.text;
        return list;
    }

    State current = State::Ready;
    bool accepts = true;
    bool failsAtOnce = false;
    std::vector<Utterance> said;
    std::vector<qint64> saidAtMs;
    const QElapsedTimer* clock = nullptr;
};

// A reader whose engine is a fake the test keeps a hand on.
struct Reader {
    SpeechReader reader;
    FakeEngine* engine = nullptr;
    int enginesMade = 0;
    State firstState = State::Ready;
    bool noEngine = false;
    QStringList spoken;

    Reader()
    {
        reader.setEngineFactory([this]() -> std::unique_ptr<SpeechEngine> {
            ++enginesMade;
            if (noEngine)
                return nullptr;
            auto made = std::make_unique<FakeEngine>();
            made->current = firstState;
            engine = made.get();
            return made;
        });
        QObject::connect(&reader, &SpeechReader::spoken, &reader, [this](const QString& text) { spoken << text; });
    }
    void speak(const QString& text, const QString& preset = QStringLiteral("0"), bool on = true)
    {
        reader.speak(text, on, preset);
    }
    // Lets the hand-over delay of everything spoken so far run out.
    void settle() { QTest::qWait(3 * SpeechReader::kHandOverDelayMs); }
    // The fake speaks what it has to its end.
    void finishOne()
    {
        engine->report(State::Speaking);
        engine->report(State::Ready);
    }
};

} // namespace

class TestSpeechReader : public QObject {
    Q_OBJECT
private slots:
    void offReadsNothingAndMakesNoEngine();
    void presetValuePicksTheVoice_data();
    void presetValuePicksTheVoice();
    void utteranceIsJapaneseWithThePresetVoice();
    void randomPresetDrawsForEachUtterance();
    void handOverWaitsTheDelay();
    void queuedTextsAreHandedOneAtATimeInOrder();
    void switchingOffKeepsWhatIsQueued();
    void failingOrSilentEngineDoesNotStallTheQueue();
    void utterancesWaitForTheEngineToStart();
    void preparingMakesTheEngineOnce();
    void withoutAnEngineNothingIsKept_data();
    void withoutAnEngineNothingIsKept();
    void voicesReachEspeakAsTheirMultiples();
};

void TestSpeechReader::offReadsNothingAndMakesNoEngine()
{
    Reader r;
    r.speak(QStringLiteral("こんにちは"), QStringLiteral("0"), false);
    QCOMPARE(r.reader.backlog(), 0);
    r.settle();
    QCOMPARE(r.enginesMade, 0);
    QVERIFY(!r.reader.engine());
}

void TestSpeechReader::presetValuePicksTheVoice_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("rate");
    QTest::newRow("0 standard") << "0" << 1 << 1.0 << 1.0;
    QTest::newRow("1 high") << "1" << 0 << 1.6 << 1.2;
    QTest::newRow("2 low") << "2" << 0 << 0.5 << 0.8;
    QTest::newRow("3 fast") << "3" << 0 << 1.0 << 1.6;
    QTest::newRow("4 draws row 2") << "4" << 2 << 0.5 << 0.8;
    QTest::newRow("4 draws row 3") << "4" << 3 << 1.0 << 1.6;
    QTest::newRow("5 has no row") << "5" << 1 << 1.0 << 1.0;
    QTest::newRow("negative") << "-1" << 1 << 1.0 << 1.0;
    QTest::newRow("huge") << "99999999999" << 1 << 1.0 << 1.0;
    QTest::newRow("not a number") << "high" << 1 << 1.0 << 1.0;
    QTest::newRow("empty") << "" << 1 << 1.0 << 1.0;
    QTest::newRow("leading space") << " 2" << 0 << 0.5 << 0.8;
    QTest::newRow("fraction reads its whole part") << "1.5" << 0 << 1.6 << 1.2;
    QTest::newRow("trailing text") << "3x" << 0 << 1.0 << 1.6;
}

void TestSpeechReader::presetValuePicksTheVoice()
{
    QFETCH(QString, value);
    QFETCH(int, drawn);
    QFETCH(double, pitch);
    QFETCH(double, rate);
    const VoicePreset voice = voiceForPreset(value, [drawn] { return drawn; });
    QCOMPARE(voice.pitch, pitch);
    QCOMPARE(voice.rate, rate);
}

void TestSpeechReader::utteranceIsJapaneseWithThePresetVoice()
{
    Reader r;
    r.speak(QStringLiteral("高い声"), QStringLiteral("1"));
    QTRY_COMPARE(r.engine ? r.engine->said.size() : 0, size_t(1));
    const Utterance& u = r.engine->said.front();
    QCOMPARE(u.text, QStringLiteral("高い声"));
    QCOMPARE(u.locale.name(), QStringLiteral("ja_JP")); // the tag ja-JP
    QCOMPARE(u.pitch, 1.6);
    QCOMPARE(u.rate, 1.2);
}

void TestSpeechReader::randomPresetDrawsForEachUtterance()
{
    Reader r;
    const std::vector<int> rows{1, 3, 3, 0, 2};
    size_t draws = 0;
    r.reader.setRowDraw([&] { return rows[draws++ % rows.size()]; });
    for (size_t i = 0; i < rows.size(); ++i)
        r.speak(QString::number(i), QStringLiteral("4"));
    r.speak(QStringLiteral("fixed"), QStringLiteral("2")); // no draw for a fixed voice
    QCOMPARE(draws, rows.size());
    for (size_t i = 0; i <= rows.size(); ++i) {
        QTRY_COMPARE(r.engine ? r.engine->said.size() : 0, i + 1);
        const Utterance& u = r.engine->said.back();
        const VoicePreset& want = ttsPresets[i < rows.size() ? size_t(rows[i]) : 2];
        QCOMPARE(u.pitch, want.pitch);
        QCOMPARE(u.rate, want.rate);
        r.finishOne();
    }
}

void TestSpeechReader::handOverWaitsTheDelay()
{
    Reader r;
    QElapsedTimer clock;
    r.reader.setEngineFactory([&]() -> std::unique_ptr<SpeechEngine> {
        auto made = std::make_unique<FakeEngine>();
        made->clock = &clock;
        r.engine = made.get();
        return made;
    });
    clock.start();
    r.speak(QStringLiteral("あ"));
    // Nothing happens inside the call: no engine is even made yet.
    QVERIFY(!r.engine);
    QCOMPARE(r.reader.backlog(), 1);
    QTRY_VERIFY(r.engine && r.engine->said.size() == 1);
    QVERIFY2(r.engine->saidAtMs.front() >= SpeechReader::kHandOverDelayMs - 1,
        qPrintable(QStringLiteral("handed over after %1 ms").arg(r.engine->saidAtMs.front())));
}

void TestSpeechReader::queuedTextsAreHandedOneAtATimeInOrder()
{
    Reader r;
    const QStringList texts{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    for (const QString& text : texts)
        r.speak(text);
    QTRY_COMPARE(r.engine ? r.engine->said.size() : 0, size_t(1));
    r.settle();
    QCOMPARE(r.engine->texts(), QStringList{texts[0]}); // the rest wait: none cuts the first off
    QCOMPARE(r.reader.backlog(), 3);

    // A Ready before it began speaking is not its end.
    r.engine->report(State::Ready);
    QCOMPARE(r.engine->said.size(), size_t(1));
    r.engine->report(State::Speaking);
    r.engine->report(State::Paused);
    r.engine->report(State::Speaking);
    QCOMPARE(r.engine->said.size(), size_t(1));

    r.engine->report(State::Ready);
    QCOMPARE(r.engine->texts(), texts.mid(0, 2));
    r.finishOne();
    QCOMPARE(r.engine->texts(), texts);
    r.finishOne();
    QCOMPARE(r.spoken, texts);
    QCOMPARE(r.reader.backlog(), 0);
    QCOMPARE(r.enginesMade, 1);

    // Later texts start at once on the idle engine.
    r.speak(QStringLiteral("四"));
    QTRY_COMPARE(r.engine->said.size(), size_t(4));
}

void TestSpeechReader::switchingOffKeepsWhatIsQueued()
{
    Reader r;
    r.speak(QStringLiteral("a"));
    r.speak(QStringLiteral("b"));
    r.speak(QStringLiteral("c"), QStringLiteral("0"), false); // switched off: not taken
    QTRY_COMPARE(r.engine ? r.engine->said.size() : 0, size_t(1));
    r.finishOne();
    r.finishOne();
    r.settle();
    QCOMPARE(r.spoken, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(r.reader.backlog(), 0);
}

void TestSpeechReader::failingOrSilentEngineDoesNotStallTheQueue()
{
    Reader r;
    r.reader.setPatience({.startMs = 60, .speakingBaseMs = 60, .speakingPerCharMs = 10});
    for (const char* text : {"error", "never starts", "never ends", "refused", "fine"})
        r.speak(QString::fromLatin1(text));
    QTRY_COMPARE(r.engine ? r.engine->said.size() : 0, size_t(1));

    r.engine->report(State::Speaking);
    r.engine->report(State::Error); // the engine drops it: the next one goes
    QCOMPARE(r.engine->texts().last(), QStringLiteral("never starts"));
    QTRY_COMPARE(r.engine->texts().last(), QStringLiteral("never ends")); // after the start patience
    r.engine->report(State::Speaking);
    r.engine->accepts = false;
    // After the speaking patience the engine is handed "refused", which it
    // cannot speak, and at once "fine".
    QTRY_COMPARE(r.engine->texts().last(), QStringLiteral("fine"));
    QCOMPARE(r.engine->said.size(), size_t(5));
    QCOMPARE(r.reader.backlog(), 0);
    QVERIFY(r.spoken.isEmpty()); // none of them ended well

    // An engine that fails inside every hand-over still drains the queue, in order.
    r.engine->accepts = true;
    r.engine->failsAtOnce = true;
    for (int i = 0; i < 200; ++i)
        r.speak(QString::number(i));
    QTRY_COMPARE(r.engine->said.size(), size_t(205));
    QCOMPARE(r.engine->said.back().text, QStringLiteral("199"));
    QCOMPARE(r.reader.backlog(), 0);
}

void TestSpeechReader::utterancesWaitForTheEngineToStart()
{
    Reader r;
    r.firstState = State::Starting;
    r.speak(QStringLiteral("a"));
    r.speak(QStringLiteral("b"));
    r.settle();
    QVERIFY(r.engine);
    QVERIFY(r.engine->said.empty());
    QCOMPARE(r.reader.backlog(), 2);
    r.engine->report(State::Ready);
    QCOMPARE(r.engine->texts(), QStringList{QStringLiteral("a")});
}

// Switching the read-out on starts the synthesiser at once; the first comment then
// finds it ready, and later preparing makes no second one.
void TestSpeechReader::preparingMakesTheEngineOnce()
{
    Reader r;
    r.firstState = State::Starting;
    r.reader.prepare();
    QCOMPARE(r.enginesMade, 1);
    QVERIFY(r.engine->said.empty());
    r.engine->report(State::Ready);
    r.reader.prepare();
    QCOMPARE(r.enginesMade, 1);
    r.speak(QStringLiteral("初見です"));
    r.settle();
    QCOMPARE(r.engine->texts(), QStringList{QStringLiteral("初見です")});

    Reader none; // no synthesis on this machine: nothing to prepare, nothing kept
    none.noEngine = true;
    none.reader.prepare();
    none.speak(QStringLiteral("a"));
    none.settle();
    QCOMPARE(none.enginesMade, 1);
    QCOMPARE(none.reader.backlog(), 0);
}

void TestSpeechReader::withoutAnEngineNothingIsKept_data()
{
    QTest::addColumn<bool>("noEngine"); // else an engine that fails to start
    QTest::newRow("no synthesis") << true;
    QTest::newRow("start fails") << false;
}

void TestSpeechReader::withoutAnEngineNothingIsKept()
{
    QFETCH(bool, noEngine);
    Reader r;
    r.noEngine = noEngine;
    r.firstState = State::Starting;
    r.speak(QStringLiteral("a"));
    r.speak(QStringLiteral("b"));
    QTRY_COMPARE(r.enginesMade, 1);
    if (!noEngine) {
        r.settle();
        r.engine->report(State::Unavailable);
    }
    QCOMPARE(r.reader.backlog(), 0);
    r.speak(QStringLiteral("c"));
    QCOMPARE(r.reader.backlog(), 0);
    r.settle();
    QCOMPARE(r.enginesMade, 1); // tried once, not at every comment
    if (r.engine)
        QVERIFY(r.engine->said.empty());
}

// speech-dispatcher turns Qt's -1..1 into its -100..100 by truncation, then
// into espeak-ng's settings: pitch 0..100 around 50, words per minute around
// 170. espeak-ng scales the base pitch by 2^((pitch - 50) / 50).
void TestSpeechReader::voicesReachEspeakAsTheirMultiples()
{
    for (const VoicePreset& preset : ttsPresets) {
        const int ssipPitch = int(qtPitchFor(preset.pitch) * 100);
        const int espeakPitch = ssipPitch < 0 ? (ssipPitch + 100) * 50 / 100 : ssipPitch * 50 / 100 + 50;
        const double pitchFactor = std::pow(2.0, (espeakPitch - 50) / 50.0);
        QVERIFY2(std::abs(pitchFactor / preset.pitch - 1) < 0.03, preset.label);

        const int ssipRate = int(qtRateFor(preset.rate) * 100);
        const double wordsPerMinute = ssipRate < 0
            ? kEspeakNormalRate + (kEspeakNormalRate - kEspeakMinRate) * ssipRate / 100
            : kEspeakNormalRate + (kEspeakMaxRate - kEspeakNormalRate) * ssipRate / 100;
        QVERIFY2(std::abs(wordsPerMinute / kEspeakNormalRate / preset.rate - 1) < 0.02, preset.label);
    }
    // Beyond what the synthesiser can do, the ends of the scale.
    QCOMPARE(qtPitchFor(8), 1.0);
    QCOMPARE(qtPitchFor(0.1), -1.0);
    QCOMPARE(qtRateFor(4), 1.0);
    QCOMPARE(qtRateFor(0.2), -1.0);
    QCOMPARE(qtRateFor(0), 0.0);
}

QTEST_GUILESS_MAIN(TestSpeechReader)
#include "test_speech_reader.moc"
