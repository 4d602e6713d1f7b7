#include "speech/system_speech_engine.h"

#ifdef LUMAFLUX_WITH_SPEECHD
#include "speech/speechd_speech_engine.h"
#endif

#include <QList>
#include <QTextToSpeech>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace lumaflux {

double qtPitchFor(double multiple)
{
    if (!(multiple > 0))
        return 0;
    return std::clamp(std::log2(multiple), -1.0, 1.0);
}

double qtRateFor(double multiple)
{
    if (!(multiple > 0))
        return 0;
    const double wordsPerMinute = kEspeakNormalRate * multiple;
    const double share = wordsPerMinute >= kEspeakNormalRate
        ? (wordsPerMinute - kEspeakNormalRate) / (kEspeakMaxRate - kEspeakNormalRate)
        : (wordsPerMinute - kEspeakNormalRate) / (kEspeakNormalRate - kEspeakMinRate);
    return std::clamp(share, -1.0, 1.0);
}

namespace {

SpeechEngine::State fromQt(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Ready: return SpeechEngine::State::Ready;
    case QTextToSpeech::Speaking: return SpeechEngine::State::Speaking;
    case QTextToSpeech::Paused: return SpeechEngine::State::Paused;
    case QTextToSpeech::Error: return SpeechEngine::State::Error;
    }
    return SpeechEngine::State::Error;
}

class SystemSpeechEngine;

// Lives on the speech thread with Qt's text to speech, and reports back to the
// engine on the interface thread.
class SpeechHost : public QObject {
public:
    explicit SpeechHost(SystemSpeechEngine* front) : m_front(front) { }

    void start();
    void speak(const Utterance& utterance, const QLocale& voiceLocale)
    {
        if (m_speech->locale() != voiceLocale)
            m_speech->setLocale(voiceLocale); // its default voice for the locale
        m_speech->setPitch(qtPitchFor(utterance.pitch));
        m_speech->setRate(qtRateFor(utterance.rate));
        m_speech->say(utterance.text);
    }

private:
    SystemSpeechEngine* m_front; // on the interface thread; it waits for this thread to end before it goes
    QTextToSpeech* m_speech = nullptr;
};

class SystemSpeechEngine final : public QObject, public SpeechEngine {
public:
    SystemSpeechEngine()
    {
        m_thread.setObjectName(QStringLiteral("speech"));
        m_host = new SpeechHost(this);
        m_host->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, m_host, &SpeechHost::start);
        QObject::connect(&m_thread, &QThread::finished, m_host, &QObject::deleteLater);
        m_thread.start();
    }
    ~SystemSpeechEngine() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    State state() const override { return m_state; }

    bool say(const Utterance& utterance) override
    {
        if (m_state == State::Starting || m_state == State::Unavailable || utterance.text.isEmpty())
            return false;
        // The locale itself, else another of its language; none: this text is not read.
        const auto same = std::find(m_locales.cbegin(), m_locales.cend(), utterance.locale);
        const auto sameLanguage = std::find_if(m_locales.cbegin(), m_locales.cend(),
            [&](const QLocale& locale) { return locale.language() == utterance.locale.language(); });
        if (same == m_locales.cend() && sameLanguage == m_locales.cend())
            return false;
        const QLocale voiceLocale = same != m_locales.cend() ? *same : *sameLanguage;
        SpeechHost* host = m_host;
        QMetaObject::invokeMethod(host, [host, utterance, voiceLocale] { host->speak(utterance, voiceLocale); });
        return true;
    }

    // Calls back from the speech thread, run on the interface thread.
    void started(bool ok, const QList<QLocale>& locales)
    {
        m_locales = locales;
        changeState(ok ? State::Ready : State::Unavailable);
    }
    void changeState(State state)
    {
        if (m_state == State::Unavailable || state == m_state)
            return;
        m_state = state;
        reportState(state);
    }

private:
    QThread m_thread;
    SpeechHost* m_host = nullptr; // deleted on the speech thread when it finishes
    State m_state = State::Starting;
    QList<QLocale> m_locales;
};

void SpeechHost::start()
{
    m_speech = new QTextToSpeech(this);
    SystemSpeechEngine* front = m_front;
    const bool ok = !m_speech->engine().isEmpty() && m_speech->state() != QTextToSpeech::Error;
    const QList<QLocale> locales = ok ? m_speech->availableLocales() : QList<QLocale>();
    if (ok) {
        QObject::connect(m_speech, &QTextToSpeech::stateChanged, this, [front](QTextToSpeech::State state) {
            QMetaObject::invokeMethod(front, [front, state] { front->changeState(fromQt(state)); });
        });
    }
    QMetaObject::invokeMethod(front, [front, ok, locales] { front->started(ok, locales); });
}

} // namespace

std::unique_ptr<SpeechEngine> createSystemSpeechEngine()
{
#ifdef LUMAFLUX_WITH_SPEECHD
    return createSpeechdSpeechEngine();
#endif
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    return std::make_unique<SystemSpeechEngine>();
}

} // namespace lumaflux
