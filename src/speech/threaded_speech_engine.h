#pragma once
// What the engines share: a host object that talks to the synthesiser on a
// thread of its own ("speech"), since a call into a synthesiser may wait and
// must never hold up the frames, and the state the interface thread keeps.
#include "speech/speech_engine.h"

#include <QObject>
#include <QThread>

namespace lumaflux {

template <typename Host>
class ThreadedSpeechEngine : public QObject, public SpeechEngine {
public:
    ~ThreadedSpeechEngine() override { stopHost(); }

    State state() const override { return m_state; }

    // On the interface thread: a change of state the host saw. Nothing follows
    // once the engine is known to be unavailable.
    void changeState(State state)
    {
        if (m_state == State::Unavailable || state == m_state)
            return;
        m_state = state;
        reportState(state);
    }

protected:
    // Moves host to the speech thread and starts it there with `open`.
    void startHost(Host* host, void (Host::*open)())
    {
        m_thread.setObjectName(QStringLiteral("speech"));
        m_host = host;
        host->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, host, open);
        QObject::connect(&m_thread, &QThread::finished, host, &QObject::deleteLater);
        m_thread.start();
    }
    // Ends the speech thread, which deletes the host; an engine calls it first
    // in its destructor, before its own members go.
    void stopHost()
    {
        m_thread.quit();
        m_thread.wait();
    }
    // Whether an utterance may be handed to the host at all.
    bool mayHandOver(const Utterance& utterance) const
    {
        return m_state != State::Starting && m_state != State::Unavailable && !utterance.text.isEmpty();
    }
    Host* host() const { return m_host; }

private:
    QThread m_thread;
    Host* m_host = nullptr; // deleted on the speech thread when it finishes
    State m_state = State::Starting;
};

} // namespace lumaflux
