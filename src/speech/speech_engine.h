#pragma once
// What the read-out needs of a speech synthesiser: speak one utterance now,
// and tell when its state changes. The read-out keeps its own queue and hands
// an utterance over only while the engine is idle, so an engine never has to
// queue (the system's one would cut off what it is speaking).
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace lumaflux {

struct Utterance {
    QString text;
    QLocale locale;
    double pitch = 1; // multiples of the synthesiser's normal voice
    double rate = 1;
};

class SpeechEngine {
public:
    enum class State {
        Starting,    // not ready yet: nothing is handed over
        Ready,       // idle, also after an utterance ended
        Speaking,    // an utterance is being spoken
        Paused,      // an utterance was paused (the read-out never pauses)
        Error,       // the last utterance failed; the engine takes the next one
        Unavailable, // no synthesiser: it never speaks
    };
    using StateListener = std::function<void(State)>;

    virtual ~SpeechEngine() = default;

    virtual State state() const = 0;
    // Starts speaking at once, cutting off anything still being spoken. False
    // when the engine cannot speak it (no voice for the locale, an empty text):
    // then no state change follows.
    virtual bool say(const Utterance& utterance) = 0;

    // One listener, called on the interface thread for every change of state.
    void setStateListener(StateListener listener) { m_listener = std::move(listener); }

protected:
    void reportState(State state)
    {
        if (m_listener)
            m_listener(state);
    }

private:
    StateListener m_listener;
};

// Makes an engine, or nothing when the platform has no speech synthesis.
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

} // namespace lumaflux
