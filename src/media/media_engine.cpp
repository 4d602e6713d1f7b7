/*
 * Runs playback of one file on three threads. demuxLoop() opens the source, starts the video and
 * audio threads and moves packets into their queues; videoLoop() decodes and publishes timed
 * frames into m_frames, while AudioOutput lives on its own Qt thread. A seek is a request to the
 * demux thread, which repositions the container and sends a flush with the new serial through the
 * queues, and the video side drops packets of another serial. Results leave as posted events.
 * stop() must unblock the queues before it joins the threads.
 */
#include "media/media_engine.h"

#include "media/audio_output.h"
#include "media/sound_tap.h"

#include <QMetaObject>
#include <cmath>

namespace lumaflux::media {

// The tap is called with the lock held, so a slow soundOutput() also holds up discontinuity() on
// another thread.
void TapHub::deliver(const float* pcm, int frames, double mediaTime, double heardTime)
{
    std::lock_guard lock(m_mutex);
    if (m_tap && frames > 0)
        m_tap->soundOutput(pcm, frames, mediaTime, heardTime);
}

void TapHub::discontinuity()
{
    std::lock_guard lock(m_mutex);
    if (m_tap)
        m_tap->soundDiscontinuity();
}

MediaEngine::MediaEngine(Post post, EngineEvents events, std::shared_ptr<TapHub> taps, const QAudioDevice& audioDevice)
    : m_post(std::move(post)), m_events(std::move(events)), m_taps(std::move(taps)), m_audioDevice(audioDevice)
{
    m_audioThread.setObjectName(QStringLiteral("lumaflux-audio"));
}

MediaEngine::~MediaEngine()
{
    stop();
}

void MediaEngine::start(const QString& path)
{
    m_demuxThread = std::thread([this, p = localFileUrl(path)] { demuxLoop(p); });
}

void MediaEngine::stop()
{
    m_abort = true;
    {
        std::lock_guard lock(m_demuxMutex);
    }
    // A wakeup missed by the demux thread costs at most the 10 ms timeout of its wait.
    m_demuxCv.notify_all();
    m_videoPackets.abort();
    m_audioPackets.abort();
    m_frames.abort();
    // The demux thread goes first because it starts the other two; once it has been joined,
    // neither can appear any more.
    if (m_demuxThread.joinable())
        m_demuxThread.join();
    if (m_videoThread.joinable())
        m_videoThread.join();
    m_audioThread.quit();
    m_audioThread.wait();
}

int MediaEngine::interruptCallback(void* opaque)
{
    // FFmpeg polls this during blocking I/O, and a non-zero result makes the call give up, so
    // stop() need not wait for a stalled read.
    return static_cast<MediaEngine*>(opaque)->m_abort.load() ? 1 : 0;
}

void MediaEngine::seek(double target, int serial)
{
    {
        std::lock_guard lock(m_demuxMutex);
        m_seekPending = true; // a later request replaces an earlier one: seeks coalesce
        m_seekTarget = target;
        m_seekSerial = serial;
    }
    m_demuxCv.notify_all();
}

void MediaEngine::setPlaying(bool playing)
{
    m_playing = playing;
    if (AudioOutput* audio = m_audio.load())
        QMetaObject::invokeMethod(audio, "playingChanged", Qt::QueuedConnection);
}

void MediaEngine::setRate(double rate)
{
    m_rate = rate;
    m_clock.setRate(rate);
    if (AudioOutput* audio = m_audio.load())
        QMetaObject::invokeMethod(audio, "rateChanged", Qt::QueuedConnection);
}

bool MediaEngine::queuesFull() const
{
    // Beyond the byte limit, reading pauses whatever the counts. Otherwise each stream present
    // must have enough: 51 video packets with 100 audio packets is not full, 51 with 101 is.
    const bool hasVideo = m_source.videoIndex() >= 0, hasAudio = m_source.audioIndex() >= 0;
    const size_t bytes = m_videoPackets.bytes() + m_audioPackets.bytes();
    const size_t audioCount = hasAudio ? m_audioPackets.count() : 0;
    // Badly interleaved files may need much video read ahead before the next sound.
    const size_t limit = (hasAudio && audioCount == 0) ? (64u << 20) : (16u << 20);
    if (bytes > limit)
        return true;
    return (!hasVideo || m_videoPackets.count() > 50) && (!hasAudio || audioCount > 100);
}

void MediaEngine::demuxLoop(std::string path)
{
    AVIOInterruptCB interrupt{&MediaEngine::interruptCallback, this};
    OpenOptions options;
    options.interrupt = &interrupt;
    std::string error;
    if (!m_source.open(path, options, error)) {
        if (!m_abort)
            postEvent([ev = m_events.error, msg = QString::fromStdString(error)] { ev(msg); });
        return;
    }
    if (m_abort)
        return;
    const MediaInfo info = m_source.info();
    if (info.codedSize.width() * info.codedSize.height() >= 3840 * 2160)
        m_frames.setCapacity(3);
    postEvent([ev = m_events.metadata, info] { ev(info); });

    if (info.hasVideo)
        m_videoThread = std::thread([this] { videoLoop(); });
    if (info.hasAudio) {
        auto* audio = new AudioOutput(this, m_audioDevice);
        // The object belongs to the audio thread from here on, so the queued init waits for that
        // thread's event loop.
        audio->moveToThread(&m_audioThread);
        QObject::connect(&m_audioThread, &QThread::finished, audio, &QObject::deleteLater);
        QMetaObject::invokeMethod(audio, "init", Qt::QueuedConnection);
        m_audio = audio;
        m_audioThread.start(QThread::HighestPriority);
    }

    AVFormatContext* ic = m_source.format();
    PacketPtr packet = makePacket();
    bool eof = false;
    int serial = 0;
    while (!m_abort) {
        bool doSeek = false;
        double target = 0;
        {
            std::unique_lock lock(m_demuxMutex);
            // The timed wait lets the loop notice room in the queues within about 10 ms without a
            // notification from the decoders.
            if (!m_seekPending && (eof || queuesFull()))
                m_demuxCv.wait_for(lock, std::chrono::milliseconds(10));
            if (m_seekPending) {
                doSeek = true;
                target = m_seekTarget;
                serial = m_seekSerial;
                m_seekPending = false;
            }
        }
        if (m_abort)
            break;
        if (doSeek) {
            // Seek and flush happen between two reads on this one thread, so no packet from the
            // old position can enter a queue behind the flush.
            m_source.seekContainer(target);
            m_frames.setSerial(serial);
            if (info.hasVideo)
                m_videoPackets.flush(serial, target);
            if (info.hasAudio)
                m_audioPackets.flush(serial, target);
            eof = false;
            continue;
        }
        if (eof || queuesFull())
            continue;
        const int rc = av_read_frame(ic, packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            // The end, or a read error (truncated or vanished file): end the streams here.
            eof = true;
            if (info.hasVideo)
                m_videoPackets.push({PacketItem::End, nullptr, serial, 0});
            if (info.hasAudio)
                m_audioPackets.push({PacketItem::End, nullptr, serial, 0});
            continue;
        }
        PacketQueue* q = packet->stream_index == m_source.videoIndex() ? &m_videoPackets
            : packet->stream_index == m_source.audioIndex()            ? &m_audioPackets
                                                                       : nullptr;
        if (!q) {
            av_packet_unref(packet.get());
            continue;
        }
        AVPacket* owned = av_packet_alloc();
        // The reference moves to a heap packet for the queue, which leaves packet blank for the
        // next read.
        av_packet_move_ref(owned, packet.get());
        q->push({PacketItem::Packet, owned, serial, 0});
    }
}

void MediaEngine::videoLoop()
{
    AVCodecContext* codec = m_source.videoCodec();
    const AVStream* stream = m_source.videoStream();
    const double nominal = m_source.info().frameDuration;
    PacketPtr packet = makePacket();

    int serial = 0;
    double target = 0;
    bool seekMode = true; // the start is a seek to 0
    bool firstPushed = false;
    VideoFramePtr candidate;
    double lastTime = std::nan("");
    double lastEnd = 0;
    PacketItem flushItem;
    bool haveFlush = false;
    bool skipping = false;

    // These pass through receiveFrame() and must not collide with FFmpeg's own error codes.
    constexpr int kAbort = -1000001, kFlush = -1000002;
    auto next = [&](AVPacket* pkt) -> int {
        for (;;) {
            PacketItem it;
            if (!m_videoPackets.pop(it, true))
                return kAbort;
            if (it.kind == PacketItem::Flush) {
                flushItem = it;
                haveFlush = true;
                return kFlush;
            }
            // Left over from before a seek. The item holds a raw pointer, so the packet is freed
            // by hand.
            if (it.serial != serial) {
                av_packet_free(&it.packet);
                continue;
            }
            // 0 tells receiveFrame() that the input has ended, so that the frames still held by
            // the decoder come out.
            if (it.kind == PacketItem::End)
                return 0;
            av_packet_move_ref(pkt, it.packet);
            av_packet_free(&it.packet);
            return 1;
        }
    };
    auto publish = [&](VideoFramePtr f) {
        // A frame refused by push() does not count as the first, so firstFrame goes out at most
        // once per flush, for an accepted frame.
        if (!m_frames.push(f))
            return;
        if (!firstPushed) {
            firstPushed = true;
            postEvent([ev = m_events.firstFrame, serial] { ev(serial); });
        }
    };
    auto applyFlush = [&] {
        // Drops the old position's reference frames and ends a drained state, in which the decoder
        // takes no more packets.
        avcodec_flush_buffers(codec);
        serial = flushItem.serial;
        target = flushItem.target;
        seekMode = true;
        firstPushed = false;
        candidate.reset();
        lastTime = std::nan("");
        // If no frame follows, the end is then reported at the target itself.
        lastEnd = target;
        haveFlush = false;
        if (skipping) {
            codec->skip_frame = AVDISCARD_DEFAULT;
            skipping = false;
        }
    };

    while (!m_abort) {
        FramePtr frame = makeFrame();
        const int rc = receiveFrame(codec, frame.get(), packet.get(), next);
        if (rc == kAbort)
            break;
        if (rc == kFlush) {
            applyFlush();
            continue;
        }
        if (rc < 0) {
            // Drained (or broken beyond repair): publish what a seek was holding back, mark
            // the end, and wait for the next seek.
            if (candidate) {
                publish(candidate);
                candidate.reset();
            }
            seekMode = false;
            m_frames.markEnd(serial, lastEnd);
            postEvent([ev = m_events.videoEnded, serial, end = lastEnd] { ev(serial, end); });
            // The decoder is drained, so packets are discarded until a flush makes it usable
            // again.
            for (;;) {
                PacketItem it;
                if (!m_videoPackets.pop(it, true))
                    return;
                if (it.kind == PacketItem::Flush) {
                    flushItem = it;
                    break;
                }
                av_packet_free(&it.packet);
            }
            applyFlush();
            continue;
        }
        double t = m_source.frameTime(frame.get(), stream);
        // A missing time, or a jump back of 10 s or more, is replaced by the running time: after
        // 20.00, a frame stamped 9.50 with a nominal duration of 0.04 gets 20.04.
        if (std::isnan(t) || (!std::isnan(lastTime) && t <= lastTime - 10))
            t = std::isnan(lastTime) ? target : lastTime + nominal;
        double dur = frame->pkt_duration > 0 ? double(frame->pkt_duration) * av_q2d(stream->time_base) : nominal;
        if (!(dur > 0) || dur > 10)
            dur = nominal;
        lastTime = t;
        lastEnd = std::max(lastEnd, t + dur);
        auto vf = std::make_shared<VideoFrame>();
        vf->frame = std::move(frame);
        vf->time = t;
        vf->end = t + dur;
        vf->serial = serial;

        if (seekMode) {
            // For target 5.0, a frame at 4.5 is held, replacing an earlier one. When the next
            // starts at 5.5, the held frame is published first, its end cut to 5.5 at the latest
            // so that the two do not overlap.
            if (!startsAfter(t, target)) {
                candidate = std::move(vf); // may still be the one that contains the target
                continue;
            }
            seekMode = false;
            if (candidate) {
                candidate->end = std::min(candidate->end, t);
                publish(candidate);
                candidate.reset();
            }
            publish(vf);
            continue;
        }
        // Falling behind the clock (a picture too big for the machine): skip the decoding of
        // frames that nothing refers to until the pictures catch up.
        if (m_clock.running() && m_clock.serial() == serial) {
            // Two thresholds keep the mode from flickering: with the clock at 10.0, a frame ending
            // at 9.7 lags 0.3 s and starts the skipping, which lasts until the lag drops below
            // 0.05 s.
            const double lag = m_clock.now() - vf->end;
            if (!skipping && lag > 0.25) {
                codec->skip_frame = AVDISCARD_NONREF;
                skipping = true;
            } else if (skipping && lag < 0.05) {
                codec->skip_frame = AVDISCARD_DEFAULT;
                skipping = false;
            }
        }
        publish(vf);
    }
}

} // namespace lumaflux::media
