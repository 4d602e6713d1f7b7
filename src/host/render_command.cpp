#include "render_command.h"

#include "command_line.h"
#include "command_messages.h"
#include "command_words.h"
#include "comment_store.h"
#include "export_command.h"
#include "frame_composer.h"
#include "frame_feed.h"
#include "frame_options.h"
#include "local_path.h"
#include "media_source.h"
#include "movie_writer.h"
#include "output_rules.h"
#include "part_file.h"
#include "snapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaflux {

using recording::MovieContainer;
using recording::MovieWriter;

namespace {

// Ctrl+C and SIGTERM. The first asks the render to stop after the frame in hand
// and says so; while there is no frame to keep yet (reading the inputs,
// replaying playback up to --from), and on a second one, the program ends at
// once, after removing its temporary file. The handler stays installed until
// the command returns and does only what is safe in a signal handler: lock-free
// atomics, write(2), unlink(2) of a path prepared beforehand, _exit(2).
enum class OutputPhase { Preparing, Writing, Done };

struct StopState {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> haveFrame{false}; // a frame is on its way into the file
    std::atomic<OutputPhase> phase{OutputPhase::Preparing};
    QByteArray tempPath;   // set before phase becomes Writing
    QByteArray stopping;   // "stopping…"
    QByteArray notWritten; // "interrupted: OUT was not written"
};
StopState g_stop;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<OutputPhase>::is_always_lock_free);

void writeToStderr(const QByteArray& text)
{
    if (::write(STDERR_FILENO, text.constData(), size_t(text.size())) < 0) {
        // Nowhere left to say it.
    }
}

extern "C" void onStopSignal(int)
{
    const bool first = !g_stop.stopRequested.exchange(true);
    if (first)
        writeToStderr(g_stop.stopping);
    if (first && g_stop.haveFrame.load())
        return;
    const OutputPhase phase = g_stop.phase.load();
    const bool removed = phase == OutputPhase::Writing && ::unlink(g_stop.tempPath.constData()) == 0;
    if (phase == OutputPhase::Preparing || removed)
        writeToStderr(g_stop.notWritten);
    _exit(kExitInterrupted);
}

class StopSignals {
public:
    explicit StopSignals(const QString& outputPath)
    {
        g_stop.stopRequested.store(false);
        g_stop.haveFrame.store(false);
        g_stop.phase.store(OutputPhase::Preparing);
        // On a terminal the progress line has no line end yet.
        g_stop.stopping = QByteArray(isatty(STDERR_FILENO) ? "\n" : "") + "stopping…\n";
        g_stop.notWritten = nativePath(QStringLiteral("interrupted: %1 was not written\n").arg(outputPath));
        struct sigaction action { };
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // From now on an early end removes this file.
    void writingTo(const QString& tempPath)
    {
        g_stop.phase.store(OutputPhase::Preparing); // the handler leaves the path alone while it changes
        g_stop.tempPath = nativePath(tempPath);
        g_stop.phase.store(OutputPhase::Writing);
    }
    // The file was renamed into place or removed.
    void done() { g_stop.phase.store(OutputPhase::Done); }
    // A frame is on its way into the file: the first signal only asks to stop.
    void frameToKeep() { g_stop.haveFrame.store(true); }
    bool stopRequested() const { return g_stop.stopRequested.load(); }

private:
    struct sigaction m_oldInt { };
    struct sigaction m_oldTerm { };
};

// The feed's pictures as the composer asks for them: times only go forward, so
// "seek" steps on to the picture whose display span holds the time. The feed
// converts them at the frame's size on its own thread; drawing copies rows.
class FedPictures final : public PictureSource {
public:
    FedPictures(media::FrameFeed& feed, QSize frameSize) : m_feed(feed), m_frameSize(frameSize) { }
    // The pictures fill the frame: the frame has the picture's shape, up to the rounding of its sides.
    QSize naturalSize() const override { return m_frameSize; }
    double duration() const override { return m_feed.duration(); }
    // Lines the pictures up with the movie's frames (frameSeconds apart from
    // `from` on). Taken at the frames' own times, a source whose pictures start
    // later than its sound (WebM and Matroska files start them after the sound
    // codec's delay) shows each picture up to a frame late. The pictures are
    // taken instead on a grid through the first picture at or after `from`,
    // moved by whole frames to within half a frame of `from`, when that is
    // nearer than the picture shown at `from` itself; comments and sound keep
    // the movie's own times.
    void alignTo(double from, double frameSeconds)
    {
        if (m_current.image.isNull() && !pull(m_current))
            return;
        double first = m_current.seconds;
        while (first < from - kTimeMargin) {
            if (!m_haveNext)
                m_haveNext = pull(m_next);
            if (!m_haveNext)
                return; // nothing from `from` on: nothing to line up with
            first = m_next.seconds;
            if (first >= from - kTimeMargin)
                break;
            m_current = std::move(m_next);
            m_haveNext = false;
        }
        if (!std::isfinite(first))
            return;
        // How long the picture shown at `from` has been shown (none: forever late).
        const bool shownAtFrom = m_current.seconds <= from + kTimeMargin && std::isfinite(m_current.seconds);
        const double lateAtFrom = shownAtFrom ? from - m_current.seconds : std::numeric_limits<double>::infinity();
        const double offset = std::remainder(first - from, frameSeconds);
        if (std::abs(offset) < lateAtFrom - kTimeMargin)
            m_offset = offset;
    }
    bool seek(double seconds) override
    {
        seconds += m_offset;
        if (m_current.image.isNull() && !pull(m_current))
            return false;
        for (;;) {
            if (!m_haveNext && !m_ended)
                m_haveNext = pull(m_next);
            if (!m_haveNext || media::startsAfter(m_next.seconds, seconds))
                return true;
            m_current = std::move(m_next);
            m_haveNext = false;
        }
    }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        const QImage& picture = m_current.image;
        if (picture.isNull())
            return;
        if (picture.size() == rect.size() && target.format() == picture.format() && target.rect().contains(rect)) {
            const qsizetype bytes = qsizetype(rect.width()) * 4;
            for (int y = 0; y < rect.height(); ++y)
                std::memcpy(target.scanLine(rect.y() + y) + qsizetype(rect.x()) * 4, picture.constScanLine(y), bytes);
            return;
        }
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, picture);
    }
    // The feed has no picture after the current one.
    bool ended() const { return m_ended && !m_haveNext; }

private:
    static constexpr double kTimeMargin = 1e-4; // time-base rounding

    bool pull(media::FrameFeed::Picture& picture)
    {
        if (m_ended)
            return false;
        if (!m_feed.next(picture)) {
            m_ended = true;
            return false;
        }
        return true;
    }

    media::FrameFeed& m_feed;
    QSize m_frameSize;
    media::FrameFeed::Picture m_current, m_next;
    bool m_haveNext = false;
    bool m_ended = false;
    double m_offset = 0; // picture time minus movie time
};

// Composed pictures on their way to the encoder.
class PictureQueue {
public:
    static constexpr size_t kCapacity = 4;

    // False when the consumer has given up.
    bool push(QImage picture)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_abandoned || m_items.size() < kCapacity; });
        if (m_abandoned)
            return false;
        m_items.push_back(std::move(picture));
        m_cv.notify_all();
        return true;
    }
    // False once closed and empty.
    bool pop(QImage& picture)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return false;
        picture = std::move(m_items.front());
        m_items.pop_front();
        m_cv.notify_all();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_cv.notify_all();
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_items.clear();
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QImage> m_items;
    bool m_closed = false;
    bool m_abandoned = false;
};

// What --fps means: the NTSC rates as people write them (29.97, 23.976, 59.94)
// are the exact 1000/1001 fractions; anything else as given.
AVRational frameRateFor(double fps)
{
    for (const int whole : {24, 30, 48, 60, 120, 240}) {
        const double ntsc = whole * 1000.0 / 1001.0;
        if (std::abs(fps - ntsc) < 0.006)
            return AVRational{whole * 1000, 1001};
    }
    return av_d2q(fps, 1001000);
}

// Sides rounded once to an even number (4:2:0 pictures have even sides), the
// nearest one that stays within `limit`.
int evenSide(double exact, int limit)
{
    const int nearest = 2 * int(std::floor(exact / 2 + 0.5));
    return std::max(2, std::min(nearest, limit & ~1));
}

} // namespace

QSize movieFrameSize(QSize asked, QSize natural)
{
    if (natural.isEmpty())
        return asked.isEmpty() ? QSize(1280, 720)
                               : QSize(evenSide(asked.width(), asked.width()), evenSide(asked.height(), asked.height()));
    const QSize box = !asked.isEmpty() ? asked : natural;
    const double aspect = double(natural.width()) / natural.height();
    if (aspect > double(box.width()) / box.height())
        return QSize(evenSide(box.width(), box.width()), evenSide(box.width() / aspect, box.height()));
    return QSize(evenSide(box.height() * aspect, box.width()), evenSide(box.height(), box.height()));
}

namespace {

QString clockText(double seconds)
{
    const qint64 s = qint64(std::ceil(std::max(0.0, seconds)));
    return s >= 3600
        ? QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'))
        : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

// Progress on standard error: one line rewritten in place on a terminal, a plain
// line every few seconds otherwise (a log file, a pipe).
class ProgressLine {
public:
    static constexpr double kPlainIntervalS = 5;
    static constexpr double kTerminalIntervalS = 0.25;

    ProgressLine(qint64 total, double frameRate) : m_total(total), m_rate(frameRate), m_tty(isatty(STDERR_FILENO))
    {
        m_clock.start();
    }
    void update(qint64 done)
    {
        const double elapsed = m_clock.nsecsElapsed() / 1e9;
        if (elapsed - m_lastPrint < (m_tty ? kTerminalIntervalS : kPlainIntervalS))
            return;
        m_lastPrint = elapsed;
        print(done, elapsed);
    }
    void end(qint64 done)
    {
        print(done, m_clock.nsecsElapsed() / 1e9);
        if (m_tty)
            std::fputc('\n', stderr);
    }

private:
    void print(qint64 done, double elapsed)
    {
        const QByteArray text = renderProgressText(done, m_total, elapsed, m_rate).toLocal8Bit();
        if (m_tty)
            std::fprintf(stderr, "\r%s\033[K", text.constData());
        else
            std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
    }

    qint64 m_total;
    double m_rate;
    bool m_tty;
    QElapsedTimer m_clock;
    double m_lastPrint = 0;
};

int exitCodeFor(MovieWriter::Failure failure)
{
    switch (failure) {
    case MovieWriter::Failure::Create: return kExitCannotCreate;
    case MovieWriter::Failure::Write: return kExitWriteFailed;
    case MovieWriter::Failure::Encoder:
    case MovieWriter::Failure::None: break;
    }
    return kExitEncoderFailed;
}

// The permissions OUT gets: those of the file it replaces, or those a new file gets.

} // namespace

QString renderUsage()
{
    return QStringLiteral(
        "render VIDEO COMMENTS.json -o OUT.webm|OUT.mp4|OUT.mkv [--size WxH] [--fps N] [--from S] [--to S]\n"
        "       [--speed X] [--outline-width N] [--outline normal|glow|double|shadow] [--effect EFFECT]\n"
        "       [--font FAMILYLIST] [--color #rrggbb] [--force-color] [--crf N]");
}

RenderOptions parseRenderArguments(const QStringList& args)
{
    RenderOptions o;
    auto fail = [&](const QString& message) {
        o.error = message;
        return o;
    };
    const CommandWords words = readCommandWords(args, CommandKind::Render);
    if (!words.error.isEmpty())
        return fail(words.error);
    for (const auto& [name, value] : words.options) {
        QString error;
        double number = 0;
        if (applyFrameOption(name, value, o.settings, o.size, error)) {
            if (!error.isEmpty())
                return fail(error);
        } else if (name == u"--fps") {
            if (!readOptionNumber(value, number) || number < 1 || number > 240)
                return fail(QStringLiteral("--fps needs a number from 1 to 240"));
            o.fps = number;
        } else if (name == u"--from") {
            if (!readOptionNumber(value, number) || number < 0)
                return fail(QStringLiteral("--from needs a time in seconds, 0 or more"));
            o.from = number;
        } else if (name == u"--to") {
            if (!readOptionNumber(value, number) || number <= 0)
                return fail(QStringLiteral("--to needs a time in seconds, more than 0"));
            o.to = number;
        } else if (name == u"--crf") {
            bool ok = false;
            o.crf = value.toInt(&ok);
            if (!ok || o.crf < 0 || o.crf > 63)
                return fail(
                    QStringLiteral("--crf needs a whole number (0 to 51 for .mp4 and .mkv, 0 to 63 for .webm)"));
        } else if (name == u"-o") {
            o.outputPath = value;
        }
    }
    const QStringList& positional = words.files;
    if (positional.size() != 2)
        return fail(QStringLiteral("render needs a video and a comment file"));
    o.videoPath = positional[0];
    o.commentsPath = positional[1];
    if (o.outputPath.isEmpty())
        return fail(QStringLiteral("-o OUT.webm|OUT.mp4|OUT.mkv is missing"));
    const auto container = recording::movieContainerFor(o.outputPath);
    if (!container)
        return fail(QStringLiteral("the output name must end in .webm, .mp4 or .mkv"));
    if (o.crf > 51 && *container != MovieContainer::WebM)
        return fail(QStringLiteral("--crf for .mp4 and .mkv is 0 to 51"));
    if (o.to >= 0 && o.to <= o.from)
        return fail(QStringLiteral("--to must be after --from"));
    return o;
}

QString renderProgressText(qint64 done, qint64 total, double elapsedSeconds, double frameRate)
{
    const double fps = elapsedSeconds > 0 ? double(done) / elapsedSeconds : 0;
    const double speed = frameRate > 0 ? fps / frameRate : 0;
    QString text;
    if (total > 0)
        text = QStringLiteral("%1% %2/%3 frames").arg(int(100.0 * double(done) / double(total))).arg(done).arg(total);
    else
        text = QStringLiteral("%1 frames").arg(done);
    text += QStringLiteral(", %1 fps, %2x real time").arg(fps, 0, 'f', 1).arg(speed, 0, 'f', 2);
    if (total > 0 && fps > 0)
        text += QStringLiteral(", %1 left").arg(clockText(double(total - done) / fps));
    return text;
}

int runRenderCommand(const QStringList& args)
{
    const RenderOptions options = parseRenderArguments(args);
    if (!options.ok()) {
        printError(options.error + u'\n' + renderUsage());
        return kExitUsage;
    }
    if (const int refused = refuseOutputOverInput(options.outputPath, {options.videoPath, options.commentsPath}))
        return refused;
    const MovieContainer container = *recording::movieContainerFor(options.outputPath);
    if (options.crf == 0 && container != MovieContainer::WebM)
        printError(QStringLiteral("note: --crf 0 makes lossless H.264 (the High 4:4:4 Predictive profile), "
                                  "which browsers and most phones do not play"));
    StopSignals stopSignals(options.outputPath); // from here on, Ctrl+C leaves no temporary file behind

    CommentStore store;
    if (const int failed = loadCommentFile(options.commentsPath, store))
        return failed;

    media::FrameFeed feed;
    if (!feed.open(options.videoPath, options.from)) {
        printError(QStringLiteral("cannot open %1: %2").arg(options.videoPath, feed.errorString()));
        return kExitIoError;
    }

    // The span, the frame rate and the number of frames.
    const double duration = feed.videoDuration();
    const double end = options.to >= 0 ? std::min(options.to, duration) : duration;
    if (std::isfinite(duration) && options.from >= duration) {
        printError(QStringLiteral("--from is at or past the end of the video (%1 s)").arg(duration));
        return kExitUsage;
    }
    AVRational rate = feed.frameRate();
    if (options.fps > 0)
        rate = frameRateFor(options.fps);
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{30, 1};
    const double frameRate = av_q2d(rate);
    const qint64 total = std::isfinite(end)
        ? std::max<qint64>(1, qint64(std::ceil((end - options.from) * frameRate - 1e-3)))
        : 0;

    const QSize frameSize = movieFrameSize(options.size, feed.naturalSize());
    FedPictures pictures(feed, frameSize);
    FrameComposer composer(pictures, store, options.settings, frameSize);
    feed.start(frameSize); // the picture fills the whole frame
    pictures.alignTo(options.from, double(rate.den) / rate.num);

    // The file is written under a temporary name in the output's folder and
    // renamed into place once complete.
    struct stat outInfo { };
    if (::stat(nativePath(options.outputPath).constData(), &outInfo) == 0 && S_ISDIR(outInfo.st_mode)) {
        printError(QStringLiteral("cannot write %1: it is a folder").arg(options.outputPath));
        return kExitCannotCreate;
    }
    if (const QString refusal = replaceRefusal(options.outputPath); !refusal.isEmpty()) {
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, refusal));
        return kExitCannotCreate;
    }
    QString createError;
    // The stop signals learn its name before it exists, so that an early end
    // never leaves it behind.
    const PartFile part = createPartFile(
        options.outputPath, createError, [&stopSignals](const QString& path) { stopSignals.writingTo(path); });
    if (part.fd >= 0)
        ::close(part.fd);
    const QString& tempPath = part.path;
    if (tempPath.isEmpty()) {
        stopSignals.done();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, createError));
        return kExitCannotCreate;
    }
    auto removeTemp = [&] {
        ::unlink(nativePath(tempPath).constData());
        stopSignals.done();
    };

    recording::MovieOptions movie;
    movie.container = container;
    movie.size = composer.frameSize();
    movie.rateNum = rate.num;
    movie.rateDen = rate.den;
    movie.crf = options.crf;
    // Twice as many encoder threads as cores: x264's frame threads then keep
    // every core busy while the composing thread waits for a picture.
    movie.threads = std::clamp(2 * QThread::idealThreadCount(), 2, 16);
    movie.soundSource = options.videoPath;
    movie.soundFrom = options.from;
    movie.endSeconds = total > 0 ? double(total) / frameRate : std::numeric_limits<double>::infinity();
    MovieWriter writer;
    if (!writer.open(tempPath, movie)) {
        writer.abandon();
        removeTemp();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, writer.error()));
        return exitCodeFor(writer.failure());
    }

    // Three stages at once: the feed decodes ahead on its thread, this thread
    // composes, the encoder thread converts and encodes (its encoders have
    // threads of their own).
    PictureQueue queue;
    std::atomic<qint64> encoded{0};
    std::atomic<bool> encoderFailed{false};
    std::thread encoder([&] {
        QImage picture;
        while (queue.pop(picture)) {
            if (!writer.writePicture(picture, encoded.load())) {
                encoderFailed.store(true);
                queue.abandon();
                return;
            }
            encoded.fetch_add(1);
        }
    });

    ProgressLine progress(total, frameRate);
    qint64 composed = 0;
    for (; total == 0 || composed < total; ++composed) {
        if (stopSignals.stopRequested() || encoderFailed.load())
            break;
        const double t = options.from + double(composed) * rate.den / rate.num;
        const QImage& frame = composer.composeAt(t);
        if (total == 0 && pictures.ended() && composed > 0)
            break; // an unknown length: the video has no more pictures
        if (!queue.push(frame.copy()))
            break;
        stopSignals.frameToKeep();
        progress.update(encoded.load());
    }
    queue.close();
    encoder.join();
    const bool interrupted = stopSignals.stopRequested();

    const qint64 frames = encoded.load();
    if (encoderFailed.load() || (frames > 0 && !writer.finish(double(frames) / frameRate))) {
        progress.end(frames);
        writer.abandon();
        removeTemp();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, writer.error()));
        return exitCodeFor(writer.failure());
    }
    progress.end(frames);
    if (frames == 0) { // stopped before the first picture: no file
        writer.abandon();
        removeTemp();
        printError(QStringLiteral("interrupted: %1 was not written").arg(options.outputPath));
        return kExitInterrupted;
    }
    if (QString reason; !commitPartFile(part, reason)) {
        stopSignals.done();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, reason));
        return kExitWriteFailed;
    }
    stopSignals.done();
    if (interrupted) {
        printError(QStringLiteral("interrupted: %1 holds the first %2 s")
                       .arg(options.outputPath)
                       .arg(double(frames) / frameRate, 0, 'f', 2));
        return kExitInterrupted;
    }
    return kExitOk;
}

} // namespace lumaflux
