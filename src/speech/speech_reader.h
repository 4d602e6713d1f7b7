#pragma once
// Reads comments aloud: each text becomes an utterance in Japanese with the
// voice of the selector, is handed over 10 ms later (the frame or the post
// that asked never waits), and joins the end of the read-out queue. The queue
// feeds the engine one utterance at a time, the next one only when the last has
// ended, so many comments at nearly the same time are all read, in order, none
// cut off. Nothing ever empties the queue: switching the read-out off stops new
// utterances only; seeks, imports and pausing leave it alone.
//
// The engine is made when the read-out is switched on (prepare()), or else when
// the first utterance is due, so startup and viewers who never switch it on pay
// nothing, and the first comment is not held up by the synthesiser's start.
// Everything here runs on the interface thread.
#include "speech/speech_engine.h"
#include "speech/voice_presets.h"

#include <QObject>
#include <QStringView>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace lumaflux {

// The language every comment is read in.
QLocale readOutLocale();

class SpeechReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandOverDelayMs = 10;

    // How long an engine may keep an utterance before the queue gives it up and
    // moves on: an engine that never starts it, or never says it ended.
    struct Patience {
        int startMs = 10000;         // from the hand-over to speaking
        int speakingBaseMs = 30000;  // once speaking: this much
        int speakingPerCharMs = 250; // plus this much per character
    };

    // With the system's synthesiser and a uniform random draw.
    explicit SpeechReader(QObject* parent = nullptr);
    ~SpeechReader() override;

    void setEngineFactory(SpeechEngineFactory factory) { m_factory = std::move(factory); }
    // The row for the random voice, 0 to 3.
    void setRowDraw(std::function<int()> draw) { m_drawRow = std::move(draw); }
    void setPatience(Patience patience) { m_patience = patience; }

    // Reads text aloud with the voice of the selector value, when on. The
    // voice is chosen now; the text is queued 10 ms later.
    void speak(QStringView text, bool on, QStringView voicePreset);
    // Makes the engine now (when there is none): speech-dispatcher takes seconds to
    // start, which the first comment should not wait out.
    void prepare();

    // Null until prepared or the first utterance is due (and when no engine could be made).
    SpeechEngine* engine() const { return m_engine.get(); }
    // Utterances taken and not yet done: waiting out the delay, queued, or
    // with the engine.
    qsizetype backlog() const { return qsizetype(m_delayed.size() + m_queue.size()) + (m_busy ? 1 : 0); }

signals:
    // Every state the engine reports, as it reports it.
    void engineStateChanged(lumaflux::SpeechEngine::State state);
    // An utterance was spoken to its end.
    void spoken(const QString& text);

private:
    void handOverOldest();
    bool ensureEngine();
    void feedEngine();
    void onEngineState(SpeechEngine::State state);
    void finishCurrent();
    void giveUp();

    SpeechEngineFactory m_factory;
    std::function<int()> m_drawRow;
    Patience m_patience;
    std::unique_ptr<SpeechEngine> m_engine;
    bool m_unavailable = false;
    std::deque<Utterance> m_delayed; // waiting out the hand-over delay, oldest first
    std::deque<Utterance> m_queue;   // handed over, not yet given to the engine
    bool m_busy = false;             // the engine has an utterance of ours
    bool m_started = false;          // ... and has begun speaking it
    QString m_currentText;
    bool m_feeding = false;
    QTimer m_patienceTimer;
};

} // namespace lumaflux
