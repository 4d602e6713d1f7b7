// The playback engine through VideoPlayer: open, metadata, play/pause, the clock, accurate
// and coalesced seeks, the end, drawing, the sound tap and broken input.
// Runs twice under CTest: with the audio device (when a sound server is there) and with
// LUMAFLUX_NO_AUDIO_DEVICE=1 (the monotonic clock).
#include "media/media_frame_reader.h"
#include "media/video_player.h"
#include "media_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// Plays generated clips through VideoPlayer in real time and compares its clock, its signals and
// its drawn picture with what the clip must show at that moment. initTestCase writes the files
// once and the tests find them by name through fx. The usual path is openAndWait, an action, then
// waitReady before looking at the picture, because opening and seeking finish later, while the
// event loop runs. shownIndex reads the frame number out of the drawn picture and expectedIndex
// works it out from the time. Recorder collects the sound and takes a lock, since the tap is
// called from another thread.
QString fx(const QString& name)
{
    return fixtureDir() + "/" + name;
}

// Returns -2 when the player has no picture to draw, so a test can tell that apart from a frame
// number. The image is cleared first, so pixels that a draw leaves alone are not random memory.
int shownIndex(VideoPlayer& p)
{
    QImage img(320, 180, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    if (!p.drawPicture(img, img.rect()))
        return -2;
    return frameIndexAt(img, img.rect());
}

// Turns a media time into the frame on show then: 0.5 s at 25 fps is 12.5 and gives 12. The small
// addend absorbs rounding just below a whole number. Clamping covers both ends: a time before
// videoStart gives 0, and the very end of a 50-frame clip, 2.0 s, gives 49 and not 50.
int expectedIndex(double t, double fps, int frames, double videoStart = 0)
{
    return std::clamp(int(std::floor((t - videoStart) * fps + 1e-6)), 0, frames - 1);
}

// When a file's first picture starts (the muxers of WebM and MKV move the video by the
// audio codec's delay).
double videoStart(const QString& path)
{
    // Right after open the reader stands on the first picture, so its current time is the start. A
    // file that cannot be opened counts as starting at 0.
    MediaFrameReader reader;
    return reader.open(path) ? reader.currentTime() : 0.0;
}

// Polls until no seek is pending and there is data for the current position. qWait runs the event
// loop, without which the player's queued results would not arrive. It can be called straight
// after setCurrentTime, because seeking() is already true by then and the old picture is not taken
// for the new one.
bool waitReady(VideoPlayer& p, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (!p.seeking() && p.readyState() >= VideoPlayer::HaveCurrentData)
            return true;
        QTest::qWait(5);
    }
    return false;
}

bool openAndWait(VideoPlayer& p, const QString& path)
{
    QSignalSpy meta(&p, &VideoPlayer::loadedMetadata);
    p.setSource(path);
    // wait() reports only signals that arrive while it runs, so the spy's own list is checked too
    // before giving up.
    if (!meta.wait(10000) && meta.isEmpty())
        return false;
    return waitReady(p);
}

// Collects what the tap sees.
struct Recorder : SoundTap {
    std::mutex mutex;
    std::vector<float> samples;
    double firstTime = std::nan("");
    // NaN means that no block has arrived since the start or since the last discontinuity, so
    // there is nothing yet to compare the next block with.
    double expectedNext = std::nan("");
    int gaps = 0;
    int discontinuities = 0;
    // Atomic because soundOutput sets it before taking the mutex.
    std::atomic<bool> wrongThread{false};
    // Taken at construction, so a Recorder has to be created on the thread that runs the test.
    Qt::HANDLE uiThread = QThread::currentThreadId();

    // Each block must start where the previous one ended, within two samples at 48 kHz, about 42
    // microseconds; otherwise it counts as a gap. The samples are interleaved stereo, so a block
    // of 480 frames adds 960 floats.
    void soundOutput(const float* pcm, int frames, double mediaTime, double) override
    {
        if (QThread::currentThreadId() == uiThread)
            wrongThread = true;
        std::lock_guard lock(mutex);
        if (std::isnan(firstTime))
            firstTime = mediaTime;
        else if (std::abs(mediaTime - expectedNext) > 1.0 / 48000 * 2)
            ++gaps;
        expectedNext = mediaTime + double(frames) / 48000;
        samples.insert(samples.end(), pcm, pcm + size_t(frames) * 2);
    }
    // Dropping the samples together with firstTime keeps the two in step: samples[0] is always the
    // sound at firstTime. The gap count is kept, so gaps from before a seek still show at the end.
    void soundDiscontinuity() override
    {
        std::lock_guard lock(mutex);
        ++discontinuities;
        firstTime = expectedNext = std::nan("");
        samples.clear();
    }
};

} // namespace

class TestVideoPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        QString error;
        // QVERIFY2 returns from this lambda only, so after a failure the remaining clips are still
        // attempted. The failure is recorded all the same, and Qt Test then runs none of the test
        // functions.
        auto make = [&](const QString& name, TestVideoOptions o) {
            QVERIFY2(makeTestVideo(fx(name), o, &error), qPrintable(name + ": " + error));
        };
        TestVideoOptions o; // MP4, H.264 + AAC, 320x180, 25 fps, 2 s, key frame every 1 s
        make("av.mp4", o);
        o.container = "webm";
        o.videoCodec = "libvpx-vp9";
        o.audioCodec = "libopus";
        make("av.webm", o);
        // Back to the defaults, so that the WebM codecs do not carry over into the Matroska file.
        o = {};
        o.container = "matroska";
        make("av.mkv", o);
        o = {};
        o.audioCodec.clear();
        o.seconds = 1.2;
        make("video-only.mp4", o);
        o = {};
        o.videoCodec.clear();
        o.seconds = 1.2;
        make("audio-only.m4a", o);
        o = {};
        o.audioCodec.clear();
        o.width = 3840;
        o.height = 2160;
        // Ten pictures a second for 0.6 s makes six large frames, 0 to 5, enough for a seek into
        // the middle without a long encode.
        o.fps = 10;
        o.seconds = 0.6;
        o.gopSeconds = 0.3;
        make("uhd.mp4", o);

        QFile text(fx("not-media.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no video in here\n");
        text.close();
        // Text and bytes FFmpeg would show as pictures of themselves (ANSI art, binary text).
        QFile notes(fx("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        for (int line = 0; line < 40; ++line)
            notes.write("# lumaflux-radur\n\nA desktop video player that draws timed viewer comments. コメント\n");
        notes.close();
        QFile bytes(fx("bytes.bin"));
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        QByteArray noise(200000, Qt::Uninitialized);
        // A fixed formula gives the same bytes on every run. The shifted term changes every 32
        // bytes, which keeps the pattern from simply repeating every 256.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 5) * 104729) & 0xff);
        bytes.write(noise);
        bytes.close();
        QFile empty(fx("empty.mp4"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Needs the two finished files from above. Keeping the first 45 percent gives one file
        // that must fail to open (brokenInput) and one that must play as far as it goes
        // (truncatedPlaysWhatIsThere).
        for (const QString& name : {QStringLiteral("av.mp4"), QStringLiteral("av.mkv")}) {
            QFile in(fx(name));
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QByteArray all = in.readAll();
            QFile out(fx("truncated-" + name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(all.left(all.size() * 45 / 100));
        }
        qInfo("fixtures made in %lld ms; audio device: %s", qint64(timer.elapsed()),
            VideoPlayer().usesAudioDevice() ? "yes (device clock)" : "no (monotonic clock)");
    }

    void initialState()
    {
        VideoPlayer p;
        QVERIFY(!p.hasSource());
        QVERIFY(p.paused());
        QVERIFY(!p.ended());
        QVERIFY(!p.seeking());
        QCOMPARE(p.currentTime(), 0.0);
        QVERIFY(std::isnan(p.duration()));
        QCOMPARE(p.readyState(), 0);
        QCOMPARE(p.playbackRate(), 1.0);
        QImage img(32, 32, QImage::Format_RGB32);
        QVERIFY(!p.drawPicture(img, img.rect()));
        p.play(); // nothing without a source
        QVERIFY(p.paused());
    }

    // playToEnd runs over this same table, so a row added here is also played through in real
    // time. The duration column is used there to work out the last frame number and the allowed
    // running time.
    void metadata_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<double>("duration");
        QTest::newRow("mp4 h264 aac") << "av.mp4" << true << true << 2.0;
        QTest::newRow("webm vp9 opus") << "av.webm" << true << true << 2.0;
        QTest::newRow("mkv h264 aac") << "av.mkv" << true << true << 2.0;
        QTest::newRow("video only") << "video-only.mp4" << true << false << 1.2;
        QTest::newRow("audio only") << "audio-only.m4a" << false << true << 1.2;
    }
    void metadata()
    {
        QFETCH(QString, file);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(double, duration);
        VideoPlayer p;
        QSignalSpy meta(&p, &VideoPlayer::loadedMetadata);
        QSignalSpy size(&p, &VideoPlayer::sizeChanged);
        p.setSource(fx(file));
        QVERIFY(p.hasSource());
        // Holds because the event loop has not run since setSource; the metadata can only arrive
        // in the wait below.
        QCOMPARE(p.readyState(), 0); // opening is asynchronous
        QVERIFY(meta.wait(10000));
        QCOMPARE(meta.count(), 1);
        QCOMPARE(p.hasVideo(), video);
        QCOMPARE(p.hasAudio(), audio);
        QVERIFY2(std::abs(p.duration() - duration) < 0.1, qPrintable(QString::number(p.duration())));
        QVERIFY(waitReady(p));
        QVERIFY(p.paused());
        QCOMPARE(p.currentTime(), 0.0);
        if (video) {
            QCOMPARE(size.count(), 1);
            QCOMPARE(p.videoWidth(), 320);
            QCOMPARE(p.videoHeight(), 180);
            QCOMPARE(shownIndex(p), 0);
        } else {
            QCOMPARE(size.count(), 0);
            QCOMPARE(p.videoWidth(), 0);
            // With no picture to wait for, a sound-only file still reaches the highest ready
            // state, but drawing keeps returning false and shownIndex gives -2.
            QCOMPARE(p.readyState(), 4);
            QCOMPARE(shownIndex(p), -2);
        }
    }

    void playToEnd_data() { metadata_data(); }
    void playToEnd()
    {
        QFETCH(QString, file);
        QFETCH(bool, video);
        QFETCH(double, duration);
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx(file)));
        QSignalSpy played(&p, &VideoPlayer::played);
        QSignalSpy pausedN(&p, &VideoPlayer::pausedNotification);
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        QSignalSpy times(&p, &VideoPlayer::timeUpdate);
        QElapsedTimer wall;
        wall.start();
        p.play();
        // No event loop has run since play(), so the signal must have been sent from within the
        // call.
        QCOMPARE(played.count(), 1);
        QVERIFY(!p.paused());
        int wrongPictures = 0, pictures = 0;
        double last = 0;
        bool backwards = false;
        // Samples the clock and the picture about every 20 ms. The time limit only stops a player
        // that never ends; the checks after the loop then report it.
        while (ended.isEmpty() && wall.elapsed() < 10000) {
            QTest::qWait(20);
            const double t = p.currentTime();
            if (t < last - 1e-9)
                backwards = true;
            last = t;
            // Once playback has ended the picture is checked exactly, further down, so only
            // running pictures are counted here.
            if (video && !p.ended()) {
                const int shown = shownIndex(p);
                ++pictures;
                // The picture follows the clock within a frame or two.
                if (std::abs(shown - expectedIndex(p.currentTime(), 25, int(duration * 25))) > 2)
                    ++wrongPictures;
            }
        }
        const double took = wall.elapsed() / 1000.0;
        QCOMPARE(ended.count(), 1);
        QVERIFY(!backwards);
        // A 2 s clip must take between 1.85 and 2.8 s of real time, which catches a clock that
        // runs fast as well as one that stalls.
        QVERIFY2(took > duration - 0.15 && took < duration + 0.8, qPrintable(QString::number(took)));
        QVERIFY(p.ended());
        QVERIFY(p.paused());
        // Reaching the end also pauses the player, and this is announced once like any other
        // pause.
        QCOMPARE(pausedN.count(), 1);
        QCOMPARE(p.currentTime(), p.duration());
        // At least three updates for each second of media: 6 for the 2 s clips, and 3 for the 1.2
        // s ones, as 3.6 is cut to a whole number.
        QVERIFY(times.count() >= int(duration * 3));
        if (video) {
            // Up to a tenth of the samples may be off, since a busy machine can deliver a picture
            // late. The final picture has no such allowance.
            QVERIFY2(wrongPictures <= pictures / 10,
                qPrintable(QStringLiteral("%1 of %2").arg(wrongPictures).arg(pictures)));
            QCOMPARE(shownIndex(p), int(duration * 25) - 1);
        }
        // Play after the end starts again from the beginning.
        p.play();
        QVERIFY(!p.ended());
        QVERIFY(!p.paused());
        // The clock has to be back at the start as soon as play() returns, before any new picture
        // is decoded.
        QVERIFY(p.currentTime() < 0.01);
        QTest::qWait(300);
        QVERIFY(p.currentTime() > 0.1 && p.currentTime() < 0.6);
        p.pause();
    }

    // A sound card that is suspended when playback starts (as an idle output, a
    // sleeping card or a Bluetooth headset that takes seconds to wake), and later one
    // that stops playing for 2 s: the device is kept through the slow start, opened
    // again after the stall, and drives the clock again each time.
    void soundSurvivesASlowStartAndAStall()
    {
        VideoPlayer p;
        if (!p.usesAudioDevice() || QStandardPaths::findExecutable("pactl").isEmpty())
            QSKIP("needs the sound server of the test set-up");
        // execute() waits for pactl to finish, so the waits that follow start after the request
        // was handled. An exit code other than 0 makes the surrounding QVERIFY fail.
        const auto suspendSink = [](bool suspend) {
            return QProcess::execute("pactl", {"suspend-sink", "@DEFAULT_SINK@", suspend ? "1" : "0"}) == 0;
        };
        TestVideoOptions o;
        // Long enough to cover the waits and both wake-ups below without reaching the end.
        o.seconds = 12;
        o.beeps = false;
        QString error;
        QVERIFY2(makeTestVideo(fx("long.mp4"), o, &error), qPrintable(error));
        QVERIFY(openAndWait(p, fx("long.mp4")));

        QVERIFY(suspendSink(true));
        p.play();
        QTest::qWait(2500); // well past the old one-second patience
        // A suspended device plays nothing, so it cannot have set the clock even once. The clock
        // runs on without it, which is why the position is expected beyond 2.4 s after the
        // wake-up.
        QCOMPARE(p.audioClockSyncs(), 0);
        QVERIFY(suspendSink(false));
        QTRY_VERIFY_WITH_TIMEOUT(p.audioClockSyncs() > 20, 4000);
        const double woke = p.currentTime();
        QVERIFY2(woke > 2.4, qPrintable(QString::number(woke))); // the picture was not pulled back
        QVERIFY2(std::abs(p.audioClockOffset()) < 0.05, qPrintable(QString::number(p.audioClockOffset())));

        QVERIFY(suspendSink(true)); // a stall in the middle
        QTest::qWait(2000);
        // The count only grows, so the test remembers where it stood during the stall and asks for
        // more than 20 new syncs. Comparing with a fixed number would pass on those from before
        // the stall.
        const int64_t duringStall = p.audioClockSyncs();
        QVERIFY(suspendSink(false));
        QTRY_VERIFY_WITH_TIMEOUT(p.audioClockSyncs() > duringStall + 20, 6000);
        QVERIFY2(std::abs(p.audioClockOffset()) < 0.05, qPrintable(QString::number(p.audioClockOffset())));
        // The picture holds while the device holds (it is the master clock), then runs on.
        const double resumed = p.currentTime();
        QVERIFY(resumed > woke + 0.5);
        QTest::qWait(500);
        const double ran = p.currentTime() - resumed;
        QVERIFY2(std::abs(ran - 0.5) < 0.15, qPrintable(QString::number(ran)));
        p.pause();
    }

    void clockAndPause()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("av.mp4")));
        QElapsedTimer wall;
        p.play();
        wall.start();
        QTest::qWait(700);
        const double t1 = p.currentTime();
        const double w1 = wall.elapsed() / 1000.0;
        QVERIFY2(std::abs(t1 - w1) < 0.15, qPrintable(QStringLiteral("media %1 wall %2").arg(t1).arg(w1)));
        if (p.usesAudioDevice()) {
            // The device really drives the clock (no silent fall-back to the monotonic one).
            const double offset = p.audioClockOffset();
            QVERIFY2(std::abs(offset) < 0.05, qPrintable(QString::number(offset)));
        } else {
            // Without a device there is nothing to measure the clock against, and NaN says so; an
            // offset of 0 would look like perfect sync.
            QVERIFY(std::isnan(p.audioClockOffset()));
        }
        QSignalSpy pausedN(&p, &VideoPlayer::pausedNotification);
        p.pause();
        QCOMPARE(pausedN.count(), 1);
        const double held = p.currentTime();
        QTest::qWait(250);
        // Compared exactly: a paused clock must not drift at all, and the picture must then be the
        // very frame for that time, without the two-frame allowance used during playback.
        QCOMPARE(p.currentTime(), held);
        QCOMPARE(shownIndex(p), expectedIndex(held, 25, 50));
        p.play();
        QTest::qWait(300);
        QVERIFY(p.currentTime() > held + 0.15 && p.currentTime() < held + 0.45);
        p.pause();
        p.pause(); // twice is harmless
        // Three calls to pause() but two notifications, since pausing a paused player announces
        // nothing.
        QCOMPARE(pausedN.count(), 2);
    }

    void accurateSeek_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp4") << "av.mp4";
        QTest::newRow("webm") << "av.webm";
        QTest::newRow("mkv") << "av.mkv";
    }
    void accurateSeek()
    {
        QFETCH(QString, file);
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx(file)));
        // Subtracted from the target when the frame is worked out, because in WebM and MKV the
        // first picture may not start at 0. Without it, targets close to a frame edge would expect
        // the wrong frame.
        const double start = videoStart(fx(file));
        QSignalSpy times(&p, &VideoPlayer::timeUpdate);
        // The pair 0.04 and 0.039 lies on either side of the edge between frames 1 and 0. The
        // targets jump back and forth, so the result must not depend on the previous position. 9.0
        // is past the end and is cut to the duration.
        for (double t : {1.0, 0.5, 1.98, 0.04, 0.039, 1.3 + 0.02, 0.0, 1.76, 9.0}) {
            p.setCurrentTime(t);
            const double clamped = std::min(t, p.duration());
            QCOMPARE(p.currentTime(), clamped); // reads back at once
            QVERIFY(waitReady(p));
            // The time stays at the requested value after the seek; it does not snap to the start
            // of the frame that is shown.
            QCOMPARE(p.currentTime(), clamped);
            QCOMPARE(shownIndex(p), expectedIndex(clamped, 25, 50, start));
        }
        QVERIFY(times.count() >= 9);
        p.setCurrentTime(-3);
        QVERIFY(waitReady(p));
        QCOMPARE(p.currentTime(), 0.0);
        p.setCurrentTime(std::nan(""));
        // NaN must not get into the clock, where it would make every later comparison false. The
        // position stays at 0.
        QCOMPARE(p.currentTime(), 0.0);
    }

    void seekCoalescing()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("av.mp4")));
        QSignalSpy times(&p, &VideoPlayer::timeUpdate);
        for (int i = 0; i < 40; ++i)
            p.setCurrentTime(0.03 + i * 0.045); // a drag along the seek bar
        QVERIFY(p.seeking());
        QVERIFY(waitReady(p));
        // The last of the 40 targets wins: 0.03 + 39 * 0.045 is 1.785 s, which is frame 44.
        QCOMPARE(p.currentTime(), 0.03 + 39 * 0.045);
        QCOMPARE(shownIndex(p), expectedIndex(0.03 + 39 * 0.045, 25, 50));
        QVERIFY(times.count() <= 3); // the stale seeks were dropped, not performed one by one
    }

    void seekWhilePlaying()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("av.webm")));
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        p.play();
        QTest::qWait(200);
        p.setCurrentTime(1.2);
        QVERIFY(!p.paused());
        QVERIFY(waitReady(p));
        QTest::qWait(200);
        const double t = p.currentTime();
        // Playback goes on from the target: 1.2 s plus about 0.2 s of waiting gives roughly 1.4. A
        // value under 1.25 would mean that the clock did not start again after the seek.
        QVERIFY2(t > 1.25 && t < 1.6, qPrintable(QString::number(t)));
        QVERIFY(std::abs(shownIndex(p) - expectedIndex(p.currentTime(), 25, 50)) <= 2);
        QVERIFY(ended.wait(3000));
        // Seek back after the end: not ended any more, still paused.
        p.setCurrentTime(0.5);
        QVERIFY(!p.ended());
        QVERIFY(p.paused());
        QVERIFY(waitReady(p));
        // 0.5 s falls in the middle of frame 12, so a first picture that starts up to 20 ms late
        // does not change the answer.
        QCOMPARE(shownIndex(p), 12);
    }

    void soundTap()
    {
        VideoPlayer p;
        Recorder rec;
        p.setSoundTap(&rec);
        QVERIFY(openAndWait(p, fx("av.mp4")));
        // The seek makes the player report a discontinuity, which empties the recorder. What is
        // recorded after that should start at 0.1 s.
        p.setCurrentTime(0.1);
        QVERIFY(waitReady(p));
        p.play();
        QTest::qWait(1200);
        p.pause();
        // rec is declared after p and so is destroyed first; the player must let go of it before
        // this function ends.
        p.setSoundTap(nullptr);
        std::lock_guard lock(rec.mutex);
        QVERIFY(!rec.wrongThread);
        QCOMPARE(rec.gaps, 0);
        QVERIFY(rec.discontinuities >= 1);
        QVERIFY2(std::abs(rec.firstTime - 0.1) < 0.005, qPrintable(QString::number(rec.firstTime)));
        const size_t frames = rec.samples.size() / 2;
        // About 1.2 s of sound is expected, 57600 frames. The range from 43200 to 72000 leaves
        // room for a slow start and for sound handed over ahead of being heard.
        QVERIFY2(frames > 48000 * 0.9 && frames < 48000 * 1.5, qPrintable(QString::number(frames)));
        // The tone sounds exactly where the media time says (first 200 ms of each second).
        int mismatches = 0, windows = 0;
        // Goes through the recording in windows of 480 frames, 10 ms each, and compares the
        // loudness of each with beepAt at the middle of the window. Windows within 20 ms of the
        // start or end of a beep are skipped, as they may hold both tone and silence.
        for (size_t start = 0; start + 480 <= frames; start += 480) {
            const double t = rec.firstTime + (start + 240) / 48000.0;
            const double frac = t - std::floor(t);
            if (std::abs(frac - 0.2) < 0.02 || frac < 0.02 || frac > 0.98)
                continue; // too close to an edge
            double energy = 0;
            // The left channel alone is enough. The mean square must exceed 0.01, an effective
            // level of 0.1, to count as a tone.
            for (size_t i = start; i < start + 480; ++i)
                energy += double(rec.samples[2 * i]) * rec.samples[2 * i];
            const bool loud = energy / 480 > 0.01;
            ++windows;
            if (loud != beepAt(t))
                ++mismatches;
        }
        // Without this an almost empty recording would pass, having no window that could mismatch.
        QVERIFY(windows > 50);
        QVERIFY2(mismatches == 0, qPrintable(QString::number(mismatches)));
    }

    void playbackRate()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("av.mp4")));
        p.setPlaybackRate(2.0);
        p.setPlaybackRate(0);  // refused
        p.setPlaybackRate(-1); // refused
        // Zero and negative rates leave the last accepted rate in place; they neither stop the
        // clock nor reset it to 1.
        QCOMPARE(p.playbackRate(), 2.0);
        QElapsedTimer wall;
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        p.play();
        wall.start();
        QTest::qWait(400);
        const double t = p.currentTime();
        QVERIFY2(std::abs(t - 2 * wall.elapsed() / 1000.0) < 0.2, qPrintable(QString::number(t)));
        QVERIFY(ended.wait(3000));
        // The 2 s clip takes about 1 s at double rate, so an end before 1.6 s shows that the rate
        // held through to the end.
        QVERIFY(wall.elapsed() < 1600);
    }

    void brokenInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("not media") << "not-media.mp4";
        QTest::newRow("a text file") << "notes.txt";
        QTest::newRow("bytes") << "bytes.bin";
        QTest::newRow("zero length") << "empty.mp4";
        QTest::newRow("missing") << "no-such-file.mp4";
        QTest::newRow("truncated mp4") << "truncated-av.mp4"; // its index was at the end
    }
    void brokenInput()
    {
        QFETCH(QString, file);
        VideoPlayer p;
        QSignalSpy errors(&p, &VideoPlayer::errorOccurred);
        p.setSource(fx(file));
        QVERIFY(errors.wait(10000));
        QVERIFY(!p.errorString().isEmpty());
        // A source that failed to open stays set, but it stays at ready state 0: play() leaves the
        // player paused and a seek never begins. Only a new source gets it going again.
        QVERIFY(p.hasSource());
        QCOMPARE(p.readyState(), 0);
        p.play();
        QVERIFY(p.paused());
        p.setCurrentTime(1);
        QVERIFY(!p.seeking());
        QImage img(32, 32, QImage::Format_RGB32);
        QVERIFY(!p.drawPicture(img, img.rect()));
        // Still usable.
        QVERIFY(openAndWait(p, fx("video-only.mp4")));
        // Opening another source clears the old error.
        QVERIFY(p.errorString().isEmpty());
        QCOMPARE(shownIndex(p), 0);
    }

    void truncatedPlaysWhatIsThere()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("truncated-av.mkv")));
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        QSignalSpy durations(&p, &VideoPlayer::durationChanged);
        p.setCurrentTime(0.3);
        QVERIFY(waitReady(p));
        p.play();
        QVERIFY(ended.wait(5000));
        QVERIFY(p.currentTime() > 0.35 && p.currentTime() <= 2.0);
        // The header may promise 2 s, but when the data runs out the duration is brought down to
        // where playback stopped, so that position and duration agree at the end.
        QCOMPARE(p.currentTime(), p.duration());
        // Seeking past what is there shows the last picture that is.
        p.setCurrentTime(1.9);
        QVERIFY(waitReady(p));
        QVERIFY(shownIndex(p) >= 5);
    }

    void removedWhilePlaying()
    {
        const QString copy = fx("removed.webm");
        // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
        QFile::remove(copy);
        QVERIFY(QFile::copy(fx("av.webm"), copy));
        VideoPlayer p;
        QVERIFY(openAndWait(p, copy));
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        p.play();
        QTest::qWait(150);
        // On Unix a deleted file stays readable for whoever has it open, so the seek and the rest
        // of the playback still work. Opening it again by name does not.
        QVERIFY(QFile::remove(copy));
        p.setCurrentTime(1.0);
        QVERIFY(ended.wait(5000));
        p.setSource(copy); // gone now: an error, and the player goes on
        // Creating the spy after setSource is early enough, since the error is delivered only once
        // the event loop runs.
        QSignalSpy errors(&p, &VideoPlayer::errorOccurred);
        QVERIFY(errors.wait(5000));
        QVERIFY(openAndWait(p, fx("av.mp4")));
    }

    void uhd()
    {
        VideoPlayer p;
        QVERIFY(openAndWait(p, fx("uhd.mp4")));
        QCOMPARE(p.naturalSize(), QSize(3840, 2160));
        QImage img(1226, 690, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(p.drawPicture(img, img.rect()));
        QCOMPARE(frameIndexAt(img, img.rect()), 0);
        p.setCurrentTime(0.45);
        QVERIFY(waitReady(p));
        QVERIFY(p.drawPicture(img, img.rect()));
        // 0.45 s at 10 fps is 4.5, so frame 4. The number must also survive scaling from 3840x2160
        // down to 1226x690.
        QCOMPARE(frameIndexAt(img, img.rect()), 4);
        QSignalSpy ended(&p, &VideoPlayer::endedNotification);
        p.setCurrentTime(0);
        p.play();
        QVERIFY(ended.wait(5000));
        // Replacing a 4K source while it plays: the old engine's threads stop quickly.
        p.play();
        QTest::qWait(150);
        QElapsedTimer t;
        t.start();
        p.setSource(fx("av.mp4"));
        // The time is only logged, as a fixed limit would depend on the machine.
        qInfo("setSource while playing 4K returned after %.1f ms", t.nsecsElapsed() / 1e6);
        QVERIFY(waitReady(p));
    }

    void replaceAndDestroyWhilePlaying()
    {
        // On the heap because deleting the player during playback is one of the steps tested.
        auto* p = new VideoPlayer;
        QVERIFY(openAndWait(*p, fx("av.mp4")));
        QSignalSpy pausedN(p, &VideoPlayer::pausedNotification);
        QSignalSpy meta(p, &VideoPlayer::loadedMetadata);
        p->play();
        QTest::qWait(200);
        QElapsedTimer t;
        t.start();
        p->setSource(fx("av.webm")); // the new media starts paused at 0
        qInfo("setSource while playing with sound returned after %.1f ms", t.nsecsElapsed() / 1e6);
        // Replacing a playing source counts as a pause and is announced before setSource returns.
        QCOMPARE(pausedN.count(), 1);
        QVERIFY(p->paused());
        QCOMPARE(p->currentTime(), 0.0);
        QVERIFY(meta.wait(5000));
        QVERIFY(waitReady(*p));
        QCOMPARE(shownIndex(*p), 0);
        p->play();
        QTest::qWait(150);
        p->setSource(QString()); // unload
        QVERIFY(!p->hasSource());
        QCOMPARE(p->readyState(), 0);
        p->setSource(fx("av.mkv"));
        p->play(); // before the metadata: starts once ready
        QTest::qWait(400);
        QVERIFY(p->currentTime() > 0.1);
        delete p; // while playing: the engine's threads stop
        // Many quick source changes.
        VideoPlayer q;
        for (int i = 0; i < 10; ++i) {
            // The pauses grow from 0 to 63 ms, so each replacement catches the previous source at
            // a different stage of opening or playing. Only the last one has to become ready.
            q.setSource(fx(i % 2 ? "av.webm" : "av.mp4"));
            q.play();
            QTest::qWait(i * 7);
        }
        QVERIFY(waitReady(q));
    }
};

// Supplies the application object whose event loop the waits above depend on.
QTEST_MAIN(TestVideoPlayer)
#include "test_video_player.moc"
