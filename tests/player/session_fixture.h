#pragma once
// A player session over a fake speech engine that speaks every utterance at
// once, with a canvas and helpers to import and to draw frames at media times.
#include "player/player_session.h"

#include "media_fixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace lumaflux::test {

using State = SpeechEngine::State;

// Speaks every utterance at once: Speaking, then Ready, from the event loop.
class InstantEngine final : public SpeechEngine {
public:
    State state() const override { return m_state; }
    bool say(const Utterance& utterance) override
    {
        said.push_back(utterance);
        QTimer::singleShot(0, &m_context, [this] {
            report(State::Speaking);
            report(State::Ready);
        });
        return true;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Utterance& u : said)
            list << u.text;
        return list;
    }
    std::vector<Utterance> said;

private:
    void report(State state)
    {
        m_state = state;
        reportState(state);
    }
    State m_state = State::Ready;
    QObject m_context;
};

struct Session {
    PlayerSession session;
    InstantEngine* engine = nullptr;

    explicit Session(bool speechOn = true)
    {
        session.speech().setEngineFactory([this] {
            auto made = std::make_unique<InstantEngine>();
            engine = made.get();
            return made;
        });
        session.settings()->setSpeechOn(speechOn);
        session.resizeCanvas(QSizeF(640, 360));
    }
    QStringList said() const { return engine ? engine->texts() : QStringList(); }
    // Makes a two-second test video without sound in folder and opens it; the error when it fails.
    QString openSilentVideo(const QString& folder)
    {
        const QString video = folder + QStringLiteral("/clip.mp4");
        TestVideoOptions options;
        options.audioCodec.clear();
        QString error;
        if (!makeTestVideo(video, options, &error))
            return error;
        QSignalSpy opened(&session.videoPlayer(), &VideoPlayer::loadedMetadata);
        session.openVideo(QUrl::fromLocalFile(video));
        return opened.wait(5000) ? QString() : QStringLiteral("the video did not open");
    }
    bool import(const QByteArray& json)
    {
        QSignalSpy finished(&session.library(), &CommentLibrary::importFinished);
        session.library().importBytes(json);
        return finished.wait(5000);
    }
    // One frame at a media time (the video is paused: the frame time is the media time).
    void frameAt(double seconds)
    {
        session.videoPlayer().setCurrentTime(seconds);
        session.renderer().renderFrame();
    }
    // Long enough for anything handed to speech to reach the engine.
    static void settle() { QTest::qWait(10 * SpeechReader::kHandOverDelayMs); }
};

} // namespace lumaflux::test
