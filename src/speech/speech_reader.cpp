#include "speech/speech_reader.h"

#include "speech/system_speech_engine.h"

#include <QRandomGenerator>

namespace lumaflux {

QLocale readOutLocale()
{
    return QLocale(QLocale::Japanese, QLocale::Japan); // ja-JP
}

SpeechReader::SpeechReader(QObject* parent)
    : QObject(parent), m_factory(createSystemSpeechEngine),
      m_drawRow([] { return int(QRandomGenerator::global()->bounded(quint32(ttsPresets.size()))); })
{
    m_patienceTimer.setSingleShot(true);
    connect(&m_patienceTimer, &QTimer::timeout, this, [this] {
        // The engine kept the utterance too long: drop it and go on.
        finishCurrent();
        feedEngine();
    });
}

SpeechReader::~SpeechReader() = default;

void SpeechReader::speak(QStringView text, bool on, QStringView voicePreset)
{
    if (!on || m_unavailable)
        return;
    if (text.trimmed().isEmpty())
        return; // nothing to hear, and an engine would not even start it
    const VoicePreset voice = voiceForPreset(voicePreset, m_drawRow);
    m_delayed.push_back({text.toString(), readOutLocale(), voice.pitch, voice.rate});
    // Each timer moves the oldest waiting utterance, so the order stays that of the calls.
    QTimer::singleShot(kHandOverDelayMs, Qt::PreciseTimer, this, &SpeechReader::handOverOldest);
}

void SpeechReader::prepare()
{
    if (ensureEngine())
        feedEngine();
}

void SpeechReader::handOverOldest()
{
    if (m_delayed.empty())
        return; // dropped: there is no engine
    m_queue.push_back(std::move(m_delayed.front()));
    m_delayed.pop_front();
    if (ensureEngine())
        feedEngine();
}

bool SpeechReader::ensureEngine()
{
    if (m_engine)
        return true;
    if (m_unavailable)
        return false;
    m_engine = m_factory ? m_factory() : nullptr;
    if (!m_engine || m_engine->state() == SpeechEngine::State::Unavailable) {
        giveUp();
        return false;
    }
    m_engine->setStateListener([this](SpeechEngine::State state) { onEngineState(state); });
    return true;
}

void SpeechReader::feedEngine()
{
    // An engine may report synchronously from say(): the loop, not recursion, goes on.
    if (m_feeding)
        return;
    m_feeding = true;
    while (!m_busy && !m_queue.empty() && m_engine) {
        // An engine in error has dropped its utterance and takes the next one.
        // One still speaking while nothing of ours is busy speaks what the
        // patience gave up on: the next one cuts that off.
        const SpeechEngine::State state = m_engine->state();
        if (state == SpeechEngine::State::Starting || state == SpeechEngine::State::Unavailable)
            break;
        const Utterance next = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        m_started = false;
        m_currentText = next.text;
        m_patienceTimer.start(m_patience.startMs);
        if (!m_engine->say(next))
            finishCurrent(); // it cannot speak this one: no state change will come
    }
    m_feeding = false;
}

void SpeechReader::onEngineState(SpeechEngine::State state)
{
    emit engineStateChanged(state);
    switch (state) {
    case SpeechEngine::State::Starting: return;
    case SpeechEngine::State::Speaking:
    case SpeechEngine::State::Paused:
        if (m_busy && !m_started) {
            m_started = true;
            m_patienceTimer.start(m_patience.speakingBaseMs + int(m_currentText.size()) * m_patience.speakingPerCharMs);
        }
        return;
    case SpeechEngine::State::Ready:
        // A Ready before ours began speaking is the engine settling, not our end.
        if (m_busy && !m_started)
            return;
        if (m_busy) {
            const QString done = m_currentText;
            finishCurrent();
            emit spoken(done);
        }
        feedEngine();
        return;
    case SpeechEngine::State::Error:
        finishCurrent(); // the utterance failed: the next one gets its turn
        feedEngine();
        return;
    case SpeechEngine::State::Unavailable: giveUp(); return;
    }
}

void SpeechReader::finishCurrent()
{
    m_busy = false;
    m_currentText.clear();
    m_started = false;
    m_patienceTimer.stop();
}

void SpeechReader::giveUp()
{
    // No synthesiser: nothing is spoken and nothing is kept for later.
    m_unavailable = true;
    m_delayed.clear();
    m_queue.clear();
    finishCurrent();
}

} // namespace lumaflux
