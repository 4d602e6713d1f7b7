/*
 * Converts voice multiples to Qt's pitch and rate, and speaks through QTextToSpeech on the speech
 * thread. The host creates the synthesiser there and sends its locales to started(), which takes
 * the engine out of Starting. From then on say() picks a locale on the interface thread and queues
 * the speaking on the host, whose state changes return as queued calls. With LUMAFLUX_WITH_SPEECHD
 * the factory returns the other engine, which shares the two conversions.
 */
#include "speech/system_speech_engine.h"

#include "speech/threaded_speech_engine.h"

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
    // Negated so that NaN is caught along with zero and negative values; all of them give the
    // normal voice.
    if (!(multiple > 0))
        return 0;
    return std::clamp(std::log2(multiple), -1.0, 1.0);
}

double qtRateFor(double multiple)
{
    if (!(multiple > 0))
        return 0;
    // Each direction has its own span, 90 below normal and 279 above. A multiple of 0.8 gives 136
    // words, -34 / 90 = -0.38; 3 gives 510, 340 / 279 = 1.22, clamped to 1.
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

class SystemSpeechEngine final : public ThreadedSpeechEngine<SpeechHost> {
public:
    SystemSpeechEngine() { startHost(new SpeechHost(this), &SpeechHost::start); }
    ~SystemSpeechEngine() override { stopHost(); }

    bool say(const Utterance& utterance) override
    {
        if (!mayHandOver(utterance))
            return false;
        // The locale itself, else another of its language; none: this text is not read.
        const auto same = std::find(m_locales.cbegin(), m_locales.cend(), utterance.locale);
        const auto sameLanguage = std::find_if(m_locales.cbegin(), m_locales.cend(),
            [&](const QLocale& locale) { return locale.language() == utterance.locale.language(); });
        if (same == m_locales.cend() && sameLanguage == m_locales.cend())
            return false;
        // The exact locale wins even when listed later: for en-GB among en-US and en-GB,
        // sameLanguage points at en-US but en-GB is used.
        const QLocale voiceLocale = same != m_locales.cend() ? *same : *sameLanguage;
        SpeechHost* host = this->host();
        QMetaObject::invokeMethod(host, [host, utterance, voiceLocale] { host->speak(utterance, voiceLocale); });
        return true;
    }

    // Calls back from the speech thread, run on the interface thread.
    void started(bool ok, const QList<QLocale>& locales)
    {
        // Stored before the state changes: a listener may call say() straight from the Ready
        // report, and say() searches this list.
        m_locales = locales;
        changeState(ok ? State::Ready : State::Unavailable);
    }

private:
    QList<QLocale> m_locales;
};

void SpeechHost::start()
{
    // Made here rather than in the constructor, so that it belongs to the speech thread and its
    // slow start happens there. As a child it is deleted with the host.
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
    // Returning nothing spares starting a thread, and the reader gives up at once.
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    return std::make_unique<SystemSpeechEngine>();
}

} // namespace lumaflux
