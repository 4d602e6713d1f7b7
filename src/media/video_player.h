#pragma once
// The media player of the stage (`videoPlayer`): a local video file played by our own
// FFmpeg engine, with the operations and notifications of a web page's video element
// that the stage, the frame loop and the recorder rely on.
//
// Threads: the object lives on the interface thread and every method must be called
// there; no method waits for decoding or file access (opening runs on the engine's demux
// thread; changing the source or destroying the player only signals the old engine's
// threads to stop and joins them, which takes milliseconds). Signals are emitted on the
// interface thread.
//
// Clock: with sound and an audio device, the device's heard position is the master
// clock; without sound, without a device (or with LUMAFLUX_NO_AUDIO_DEVICE=1 in the
// environment), or at a playback rate other than 1 (played without sound), the clock is
// the monotonic clock.
#include "media/sound_tap.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace lumaflux {

namespace media {
class MediaEngine;
class FrameConverter;
class TapHub;
struct MediaInfo;
struct VideoFrame;
} // namespace media

class VideoPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY timeUpdate)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY sizeChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY sizeChanged)

public:
    // Levels of readyState(), as HTMLMediaElement.readyState.
    enum ReadyState { HaveNothing = 0, HaveMetadata = 1, HaveCurrentData = 2, HaveFutureData = 3, HaveEnoughData = 4 };

    explicit VideoPlayer(QObject* parent = nullptr);
    ~VideoPlayer() override;

    // Replaces the current media (an empty path unloads it). The new media starts paused
    // at 0; loadedMetadata() follows once it has been opened, errorOccurred() if it can't.
    Q_INVOKABLE void setSource(const QString& path);
    QString source() const { return m_source; }
    bool hasSource() const { return !m_source.isEmpty(); }
    QString errorString() const { return m_error; }

    // Starts playback (asynchronously; after the end it starts again from 0). Does nothing
    // without a source or after an error.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    bool paused() const { return m_paused; } // true before playing, after pause() and at the end
    bool seeking() const { return m_seeking; }
    bool ended() const { return m_ended; }

    double currentTime() const; // seconds
    // Seeks (accurately: to the frame whose display span contains the time), clamped to
    // 0..duration. Reads back the new time at once; seeking() stays true until the picture
    // there is ready. Seeks that follow each other quickly coalesce.
    void setCurrentTime(double seconds);
    double duration() const { return m_duration; } // NaN before metadata, +inf when unknown
    int readyState() const;
    double playbackRate() const { return m_rate; }
    void setPlaybackRate(double rate);                                    // > 0; rates other than 1 play without sound
    int videoWidth() const { return std::max(0, m_naturalSize.width()); } // natural size: sample
    int videoHeight() const { return std::max(0, m_naturalSize.height()); } // aspect ratio and rotation applied
    QSize naturalSize() const { return m_naturalSize; }
    bool hasVideo() const { return m_hasVideo; }
    bool hasAudio() const { return m_hasAudio; }
    // Whether sound goes to an audio device (which then is the master clock).
    bool usesAudioDevice() const;
    // Diagnostics: the device's heard position minus the media clock at the clock's
    // last correction by the device, in seconds; NaN when the device does not drive it.
    double audioClockOffset() const;
    // Diagnostics: how often the device has corrected the clock since the source was set.
    int64_t audioClockSyncs() const;

    // Draws the picture at the current time, scaled to fill rect of target (swscale
    // straight from the decoded frame into the image's rows for Format_ARGB32_Premultiplied
    // and Format_RGB32). False when there is no picture (no video, or none decoded yet).
    bool drawPicture(QImage& target, const QRect& rect);

    // Registers the sound tap (nullptr removes it). After the call returns, a removed tap
    // is not called again. See SoundTap for the thread and the format.
    void setSoundTap(SoundTap* tap);

signals:
    void sourceChanged();
    void loadedMetadata(); // once per opened media, after duration and size are known
    void durationChanged();
    void timeUpdate();         // every 250 ms during playback, and once after every seek
    void played();             // the "play" notification: playback started or resumed
    void pausedNotification(); // the "pause" notification: by pause() or at the end
    void pausedChanged();      // paused() changed (property notification)
    void endedNotification();  // the "ended" notification
    void sizeChanged();        // videoWidth()/videoHeight() changed
    void errorOccurred(const QString& message);

private:
    void stopEngine();
    void onMetadata(const media::MediaInfo& info);
    void onError(const QString& message);
    void onFirstFrame(int serial);
    void onAudioReady(int serial);
    void onVideoEnded(int serial, double end);
    void onAudioEnded(int serial, double end);
    void seekReady();
    void advanceFrames();
    void updateClock();
    void updateTicking();
    void tick();
    void finishPlayback();
    void setPausedState(bool paused);

    QString m_source;
    QString m_error;
    std::unique_ptr<media::MediaEngine> m_engine;
    std::unique_ptr<media::FrameConverter> m_converter;
    std::shared_ptr<media::TapHub> m_taps;
    QAudioDevice m_audioDevice;
    int m_generation = 0;

    bool m_haveMetadata = false;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    int m_rotation = 0;
    QSize m_naturalSize;
    double m_duration;
    double m_rate = 1.0;

    bool m_paused = true;
    bool m_ended = false;
    bool m_seeking = false;
    bool m_ready = false; // the current serial's first picture (or sound) is there
    int m_serial = 0;
    double m_seekTarget = 0;
    double m_endPosition = 0;      // where the clock stopped at the end
    mutable double m_lastTime = 0; // keeps currentTime() from stepping back while playing
    bool m_videoEnded = false, m_audioEnded = false;
    double m_videoEnd = 0, m_audioEnd = 0;
    std::shared_ptr<media::VideoFrame> m_current;
    quint64 m_currentId = 0; // changes with m_current (lets the converter reuse a picture)

    QTimer m_ticker;
    QElapsedTimer m_sinceTimeUpdate;
};

} // namespace lumaflux
