/*
 * Speaks utterances through speech-dispatcher's client library, keeping its waiting calls on the
 * speech thread and the engine's state on the interface thread. say() queues a call to the host,
 * which sets language, pitch and rate and then sends the text. Begin, end and cancel notifications
 * arrive on the library's own thread, find their engine by client id in one shared table, and are
 * posted on as Speaking or Ready.
 */
#include "speech/speechd_speech_engine.h"

#include "speech/system_speech_engine.h"
#include "speech/threaded_speech_engine.h"

#include <QThread>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <libspeechd.h>

namespace lumaflux {

namespace {

class SpeechdEngine;

// speech-dispatcher calls back on a thread of its own with the connection's client
// id only: the engines listen here under their ids.
class Listeners {
public:
    void add(size_t client, SpeechdEngine* engine)
    {
        std::lock_guard lock(m_mutex);
        m_engines[client] = engine;
    }
    void remove(size_t client)
    {
        std::lock_guard lock(m_mutex);
        m_engines.erase(client);
    }
    void notify(size_t client, SpeechEngine::State state);

private:
    std::mutex m_mutex;
    std::map<size_t, SpeechdEngine*> m_engines;
};

Listeners& listeners()
{
    static Listeners instance;
    return instance;
}

void onBegin(size_t, size_t client, SPDNotificationType)
{
    listeners().notify(client, SpeechEngine::State::Speaking);
}

void onEndOrCancel(size_t, size_t client, SPDNotificationType)
{
    listeners().notify(client, SpeechEngine::State::Ready);
}

// Lives on the speech thread: every call into speech-dispatcher waits for its answer,
// which must never hold up the frames.
class SpeechdHost : public QObject {
public:
    explicit SpeechdHost(SpeechdEngine* front) : m_front(front) { }
    ~SpeechdHost() override
    {
        if (!m_connection)
            return;
        // remove() lets go of the table's lock before spd_close() joins the callback thread;
        // joining with it held could deadlock with a callback waiting in notify().
        listeners().remove(m_client);
        spd_close(m_connection); // joins speech-dispatcher's callback thread
    }

    void open();
    void speak(const Utterance& utterance)
    {
        // Keeps the part before the first hyphen: en-GB is sent as "en".
        const QByteArray language = utterance.locale.bcp47Name().section(u'-', 0, 0).toUtf8();
        spd_set_language(m_connection, language.constData());
        // Qt's -1 to 1 becomes a whole number from -100 to 100: pitch 1.6 gives log2 = 0.678, sent
        // as 68; rate 1.2 gives 34 / 279 = 0.122, sent as 12.
        spd_set_voice_pitch(m_connection, int(std::lround(qtPitchFor(utterance.pitch) * 100)));
        spd_set_voice_rate(m_connection, int(std::lround(qtRateFor(utterance.rate) * 100)));
        if (spd_say(m_connection, SPD_TEXT, utterance.text.toUtf8().constData()) < 0)
            listeners().notify(m_client, SpeechEngine::State::Error);
    }

private:
    SpeechdEngine* m_front; // waits for this thread to end before it goes
    SPDConnection* m_connection = nullptr;
    size_t m_client = 0;
};

class SpeechdEngine final : public ThreadedSpeechEngine<SpeechdHost> {
public:
    SpeechdEngine() { startHost(new SpeechdHost(this), &SpeechdHost::open); }
    // The host may still post() to this object, so its thread has to end while the derived part
    // exists; the base destructor would be too late.
    ~SpeechdEngine() override { stopHost(); }

    bool say(const Utterance& utterance) override
    {
        if (!mayHandOver(utterance))
            return false;
        SpeechdHost* host = this->host();
        // Runs later on the speech thread, so the utterance is captured by value. True means
        // handed over, not spoken: a failure there comes back as a state.
        QMetaObject::invokeMethod(host, [host, utterance] { host->speak(utterance); });
        return true;
    }

    // From any thread: the change is made on the interface thread.
    void post(State state)
    {
        QMetaObject::invokeMethod(this, [this, state] { changeState(state); });
    }
};

void Listeners::notify(size_t client, SpeechEngine::State state)
{
    // Held through post(), so remove() cannot return while a callback still uses the engine's
    // pointer. post() only queues from these threads, so no listener runs under the lock.
    std::lock_guard lock(m_mutex);
    const auto it = m_engines.find(client);
    if (it != m_engines.end())
        it->second->post(state);
}

void SpeechdHost::open()
{
    char* error = nullptr;
    m_connection = spd_open2("lumaflux-radur", "read-out", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    free(error);
    bool speaks = false;
    if (m_connection) {
        if (char** modules = spd_list_modules(m_connection)) {
            for (char** module = modules; *module; ++module)
                speaks = speaks || std::string_view(*module) != "dummy";
            free_spd_modules(modules);
        }
    }
    if (!speaks) {
        if (m_connection)
            spd_close(std::exchange(m_connection, nullptr));
        m_front->post(SpeechEngine::State::Unavailable);
        return;
    }
    m_client = size_t(spd_get_client_id(m_connection));
    // The order matters: the table entry and the callbacks are in place before notifications are
    // switched on, and Ready goes last because say() refuses everything while the engine is
    // Starting.
    listeners().add(m_client, m_front);
    m_connection->callback_begin = onBegin;
    m_connection->callback_end = onEndOrCancel;
    m_connection->callback_cancel = onEndOrCancel;
    spd_set_notification_on(m_connection, SPD_BEGIN);
    spd_set_notification_on(m_connection, SPD_END);
    spd_set_notification_on(m_connection, SPD_CANCEL);
    m_front->post(SpeechEngine::State::Ready);
}

} // namespace

std::unique_ptr<SpeechEngine> createSpeechdSpeechEngine()
{
    return std::make_unique<SpeechdEngine>();
}

} // namespace lumaflux
