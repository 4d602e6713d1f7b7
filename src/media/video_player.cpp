/*
 * Runs one MediaEngine per source and turns its queued events into player state and signals.
 * Opening and seeking each end in seekReady(), which lets the clock run; from then on tick() and
 * drawPicture() pull decoded frames up to the clock's time, and tick() detects the end. Two
 * counters discard late events: the generation changes with the engine, the serial with each seek
 * inside it. Playback flags are plain members, so whoever changes one must call updateClock() or
 * updateTicking() where it affects them.
 */
#include "media/video_player.h"

#include "media/frame_converter.h"
#include "media/media_engine.h"

#include <QMediaDevices>

extern "C" {
#include <libavutil/log.h>
}
#include <QUrl>
#include <cmath>
#include <limits>

namespace lumaflux {

using namespace media;

namespace {
constexpr int kTickMs = 15;
constexpr int kTimeUpdateMs = 250;
} // namespace

VideoPlayer::VideoPlayer(QObject* parent)
    : QObject(parent), m_converter(std::make_unique<FrameConverter>()), m_taps(std::make_shared<TapHub>()),
      m_duration(std::numeric_limits<double>::quiet_NaN())
{
    // The program logs nothing; LUMAFLUX_MEDIA_LOG=1 lets FFmpeg's warnings through.
    if (!qEnvironmentVariableIntValue("LUMAFLUX_MEDIA_LOG"))
        av_log_set_level(AV_LOG_QUIET);
    // The default output is looked up only here, and each later source's engine is given this same
    // device.
    if (qEnvironmentVariableIntValue("LUMAFLUX_NO_AUDIO_DEVICE") == 0)
        m_audioDevice = QMediaDevices::defaultAudioOutput();
    m_ticker.setInterval(kTickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &VideoPlayer::tick);
}

VideoPlayer::~VideoPlayer()
{
    // The engine's threads post to this object, so they are joined here while all its members
    // still exist.
    stopEngine();
}

bool VideoPlayer::usesAudioDevice() const
{
    return !m_audioDevice.isNull();
}

double VideoPlayer::audioClockOffset() const
{
    return m_engine ? m_engine->clock().lastAudioOffset() : std::numeric_limits<double>::quiet_NaN();
}

int64_t VideoPlayer::audioClockSyncs() const
{
    return m_engine ? m_engine->clock().audioSyncs() : 0;
}

void VideoPlayer::setSoundTap(SoundTap* tap)
{
    // The hub is shared with each new engine, so a tap set before any source, or between two,
    // stays in place when setSource() replaces the engine.
    m_taps->set(tap);
}

void VideoPlayer::stopEngine()
{
    // Events run on the interface thread, as this does, so a plain counter is enough: an event
    // queued under generation 4 finds 5 when it is delivered and does nothing.
    ++m_generation; // events still queued from the old engine are ignored
    m_current.reset();
    ++m_currentId;
    m_engine.reset();
}

void VideoPlayer::setSource(const QString& pathOrUrl)
{
    QString path = pathOrUrl;
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    stopEngine();
    const bool wasPaused = m_paused;
    const QSize oldSize = m_naturalSize;
    const bool hadDuration = !std::isnan(m_duration);
    const double oldTime = currentTime();

    m_source = path;
    m_error.clear();
    m_haveMetadata = m_hasVideo = m_hasAudio = false;
    m_rotation = 0;
    m_naturalSize = QSize();
    m_duration = std::numeric_limits<double>::quiet_NaN();
    // Set directly rather than through setPausedState(), because no engine exists at this point;
    // the signals follow at the end, when all state is consistent.
    m_paused = true;
    m_ended = m_seeking = m_ready = false;
    // A new source starts at serial 0, and each setCurrentTime() raises it by one; the handlers
    // below drop events carrying another number.
    m_serial = 0;
    m_seekTarget = m_endPosition = m_lastTime = 0;
    m_videoEnded = m_audioEnded = false;
    m_videoEnd = m_audioEnd = 0;

    if (!path.isEmpty()) {
        const int gen = m_generation;
        auto post = [this, gen](std::function<void()> fn) {
            QMetaObject::invokeMethod(
                this,
                [this, gen, fn = std::move(fn)] {
                    // The check happens at delivery, not when posting, since the source can change
                    // while the event waits in the queue.
                    if (gen == m_generation)
                        fn();
                },
                Qt::QueuedConnection);
        };
        EngineEvents ev;
        ev.metadata = [this](const MediaInfo& info) { onMetadata(info); };
        ev.error = [this](const QString& msg) { onError(msg); };
        ev.firstFrame = [this](int serial) { onFirstFrame(serial); };
        ev.audioReady = [this](int serial) { onAudioReady(serial); };
        ev.videoEnded = [this](int serial, double end) { onVideoEnded(serial, end); };
        ev.audioEnded = [this](int serial, double end) { onAudioEnded(serial, end); };
        m_engine = std::make_unique<MediaEngine>(std::move(post), std::move(ev), m_taps, m_audioDevice);
        // The rate belongs to the player and outlives a source, so a new engine has to be told
        // before it starts.
        if (m_rate != 1.0)
            m_engine->setRate(m_rate);
        m_engine->start(path);
    }
    updateTicking();

    emit sourceChanged();
    if (!wasPaused) {
        emit pausedChanged();
        emit pausedNotification();
    }
    if (hadDuration)
        emit durationChanged();
    if (oldSize != m_naturalSize)
        emit sizeChanged();
    if (oldTime != 0)
        emit timeUpdate();
}

void VideoPlayer::onMetadata(const MediaInfo& info)
{
    m_haveMetadata = true;
    m_hasVideo = info.hasVideo;
    m_hasAudio = info.hasAudio;
    m_rotation = info.rotation;
    m_duration = info.duration;
    const QSize oldSize = m_naturalSize;
    m_naturalSize = info.hasVideo ? info.naturalSize : QSize();
    // For example, a seek to 90 s made before opening finished becomes 60 s once a 60 s duration
    // arrives, so currentTime() does not report a position past the end.
    if (m_seeking && std::isfinite(m_duration) && m_seekTarget > m_duration)
        m_seekTarget = m_duration; // a seek asked for before the duration was known
    emit durationChanged();
    if (oldSize != m_naturalSize)
        emit sizeChanged();
    emit loadedMetadata();
}

void VideoPlayer::onError(const QString& message)
{
    m_error = message.isEmpty() ? QStringLiteral("media error") : message;
    // Also drops the picture and any further events of the failed engine. The source path stays,
    // but play() does nothing until setSource() clears the error.
    stopEngine();
    m_seeking = false;
    const bool wasPlaying = !m_paused;
    m_paused = true;
    updateTicking();
    if (wasPlaying)
        emit pausedChanged();
    emit errorOccurred(m_error);
}

void VideoPlayer::onFirstFrame(int serial)
{
    if (serial != m_serial || !m_engine)
        return;
    // Taken whatever its time stamp, so that a picture appears even if the clock stands slightly
    // before it. The previous picture has stayed on display until now.
    if (auto f = m_engine->frames().pop(serial)) {
        m_current = std::move(f);
        ++m_currentId;
    }
    seekReady();
}

void VideoPlayer::onAudioReady(int serial)
{
    // Sound alone completes a seek only when there is no video; otherwise the first picture
    // decides.
    if (serial != m_serial || m_hasVideo || !m_haveMetadata)
        return;
    seekReady();
}

void VideoPlayer::onVideoEnded(int serial, double end)
{
    if (serial != m_serial)
        return;
    m_videoEnded = true;
    m_videoEnd = end;
    if (!m_ready)
        seekReady(); // no picture at all for this position: do not stay seeking
}

void VideoPlayer::onAudioEnded(int serial, double end)
{
    if (serial != m_serial)
        return;
    m_audioEnded = true;
    m_audioEnd = end;
}

void VideoPlayer::seekReady()
{
    // The first picture and the end of the video can both lead here for one serial; only the first
    // call counts. timeUpdate() is sent for a seek, not for the initial opening at 0.
    if (m_ready)
        return;
    m_ready = true;
    const bool wasSeeking = m_seeking;
    m_seeking = false;
    updateClock();
    updateTicking();
    if (wasSeeking)
        emit timeUpdate();
}

void VideoPlayer::updateClock()
{
    if (!m_engine)
        return;
    // The clock stands still during a seek even when playing, so media time does not run ahead of
    // a picture that is not there yet.
    if (!m_paused && !m_ended && !m_seeking && m_ready)
        m_engine->clock().start();
    else
        m_engine->clock().stop();
}

void VideoPlayer::updateTicking()
{
    // A seek does not stop the ticker; tick() returns early until the new position is ready.
    const bool need = m_engine && !m_paused && !m_ended;
    if (need && !m_ticker.isActive()) {
        m_ticker.start();
        m_sinceTimeUpdate.start();
    } else if (!need) {
        m_ticker.stop();
    }
}

void VideoPlayer::setPausedState(bool paused)
{
    m_paused = paused;
    if (m_engine)
        m_engine->setPlaying(!paused);
    updateClock();
    updateTicking();
    emit pausedChanged();
}

void VideoPlayer::play()
{
    if (!hasSource() || !m_engine || !m_error.isEmpty())
        return;
    // Reaching the end set m_paused, so after this seek the code goes on to unpause. The clock
    // starts later, from seekReady().
    if (m_ended)
        setCurrentTime(0);
    if (!m_paused)
        return;
    setPausedState(false);
    emit played();
}

void VideoPlayer::pause()
{
    if (m_paused)
        return;
    setPausedState(true);
    emit timeUpdate();
    emit pausedNotification();
}

double VideoPlayer::currentTime() const
{
    if (!m_engine)
        return m_ended ? m_endPosition : 0.0;
    if (m_seeking || !m_ready)
        return m_seekTarget;
    if (m_ended)
        return m_endPosition;
    double t = m_engine->clock().now();
    if (std::isfinite(m_duration))
        t = std::min(t, m_duration);
    t = std::max(0.0, t);
    // With 5.00 last reported, a clock reading of 4.98 still gives 5.00, while 4.80 is taken as a
    // real move and returned.
    if (!m_paused && t < m_lastTime && m_lastTime - t < 0.1)
        t = m_lastTime; // the audio clock's small corrections never step back
    m_lastTime = t;
    return t;
}

void VideoPlayer::setCurrentTime(double seconds)
{
    if (!m_engine || std::isnan(seconds))
        return;
    seconds = std::max(0.0, seconds);
    if (m_haveMetadata && std::isfinite(m_duration))
        seconds = std::min(seconds, m_duration);
    // Raised before the clock and engine get the new position, so events of the earlier seek no
    // longer match. In a quick run of seeks only the last one reaches seekReady() and sends
    // timeUpdate().
    ++m_serial;
    m_seekTarget = m_lastTime = seconds;
    m_seeking = true;
    m_ready = false;
    m_ended = false;
    m_videoEnded = m_audioEnded = false;
    m_engine->clock().reset(seconds, m_serial);
    m_engine->seek(seconds, m_serial);
    updateTicking();
}

void VideoPlayer::setPlaybackRate(double rate)
{
    // Written as !(rate > 0) so that NaN is refused too.
    if (!(rate > 0) || !std::isfinite(rate) || rate == m_rate)
        return;
    m_rate = rate;
    if (m_engine)
        m_engine->setRate(rate);
}

int VideoPlayer::readyState() const
{
    if (!m_engine || !m_haveMetadata)
        return HaveNothing;
    if (m_seeking || !m_ready)
        return HaveMetadata;
    if (!m_hasVideo)
        return HaveEnoughData;
    if (!m_current)
        return HaveMetadata;
    // The picture on display has already left the queue, so this counts only those after it.
    const size_t queued = m_engine->frames().count(m_serial);
    if (queued >= 2 || m_ended || m_engine->frames().ended(m_serial))
        return HaveEnoughData;
    return queued == 1 ? HaveFutureData : HaveCurrentData;
}

void VideoPlayer::advanceFrames()
{
    if (!m_engine || !m_hasVideo || !m_ready)
        return;
    const double t = currentTime();
    FrameQueue& q = m_engine->frames();
    // Late frames are skipped: at t = 0.100 with frames at 0.04, 0.08 and 0.12 queued, 0.08 ends
    // up current and 0.12 waits. The first frame of a new serial is taken regardless of its time.
    while (auto f = q.peek(m_serial)) {
        if (m_current && m_current->serial == m_serial && f->time > t + 0.0005)
            break;
        m_current = q.pop(m_serial);
        ++m_currentId;
    }
}

bool VideoPlayer::drawPicture(QImage& target, const QRect& rect)
{
    // Advances here as well as in tick(), so the picture matches the time of drawing and not that
    // of the last tick.
    advanceFrames();
    if (!m_current || !m_current->frame)
        return false;
    return m_converter->draw(m_current->frame.get(), m_rotation, target, rect, m_currentId);
}

void VideoPlayer::tick()
{
    if (!m_engine)
        return;
    advanceFrames();
    if (m_paused || m_ended || m_seeking || !m_ready)
        return;
    // Reads the clock itself because currentTime() is capped at the duration: with a header saying
    // 9 s and video ending at 10 s, the capped time would never reach the end.
    const double t = m_engine->clock().now();
    const bool videoDone = !m_hasVideo || (m_videoEnded && t >= m_videoEnd - 0.0005);
    const bool audioDone = !m_hasAudio || m_audioEnded;
    if (videoDone && audioDone) {
        finishPlayback();
        return;
    }
    if (m_sinceTimeUpdate.elapsed() >= kTimeUpdateMs) {
        m_sinceTimeUpdate.restart();
        emit timeUpdate();
    }
}

void VideoPlayer::finishPlayback()
{
    double end = std::max(m_hasVideo ? m_videoEnd : 0.0, m_hasAudio ? m_audioEnd : 0.0);
    bool durationMoved = false;
    // A header of 10.0 s with streams ending at 9.8 s keeps 10.0 as the end; streams ending at 6.2
    // s make 6.2 the new duration.
    if (std::isfinite(m_duration) && std::abs(m_duration - end) <= 0.5) {
        end = m_duration;
    } else {
        m_duration = end; // the header was wrong (a truncated file) or told nothing
        durationMoved = true;
    }
    m_ended = true;
    m_endPosition = end;
    m_paused = true;
    m_engine->setPlaying(false);
    m_engine->clock().reset(end, m_serial);
    // Comes after m_ended and m_endPosition are set, because currentTime() then returns the end
    // and the remaining frames up to it are taken, leaving the last picture on display.
    advanceFrames();
    updateTicking();
    if (durationMoved)
        emit durationChanged();
    emit timeUpdate();
    emit pausedChanged();
    emit pausedNotification();
    emit endedNotification();
}

} // namespace lumaflux
