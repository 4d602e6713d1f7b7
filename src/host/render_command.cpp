/*
 * Renders a video and its comment file into a new movie, and decides what is left on disk when the
 * user stops it early. runRenderCommand checks the words, loads the comments, opens the video and
 * lets MovieRender feed frames to MovieWriter under a temporary name, which is committed at the
 * end. The signal handler and the command share g_stop, whose phase tells the handler whether
 * there is a temporary file to remove. Any step that creates, removes or commits that file
 * therefore goes together with a phase change.
 */
#include "host/render_command.h"

#include "comments/comment_store.h"
#include "comments/local_path.h"
#include "comments/output_rules.h"
#include "comments/part_file.h"
#include "host/command_line.h"
#include "host/command_messages.h"
#include "host/export_command.h"
#include "host/frame_options.h"
#include "host/option_table.h"
#include "media/frame_feed.h"
#include "recording/movie_render.h"
#include "recording/movie_writer.h"

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <cstdio>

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

// Global because a signal handler is given no pointer to work with. The texts and the path are
// prepared ahead, since building a QByteArray may allocate memory, which a handler must not do.
struct StopState {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> haveFrame{false}; // a frame is on its way into the file
    std::atomic<OutputPhase> phase{OutputPhase::Preparing};
    QByteArray tempPath;   // set before phase becomes Writing
    QByteArray stopping;   // "stopping…"
    QByteArray notWritten; // "interrupted: OUT was not written"
};
StopState g_stop;
// Stops the build where these atomics would need a lock: a handler that interrupted the lock's
// holder would wait for it forever.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<OutputPhase>::is_always_lock_free);

// Goes around stdio, whose lock and buffer may be in use by the very code the signal interrupted.
void writeToStderr(const QByteArray& text)
{
    if (::write(STDERR_FILENO, text.constData(), size_t(text.size())) < 0) {
        // Nowhere left to say it.
    }
}

extern "C" void onStopSignal(int)
{
    // exchange returns the old value, so when SIGINT and SIGTERM arrive together just one of them
    // counts as the first.
    const bool first = !g_stop.stopRequested.exchange(true);
    if (first)
        writeToStderr(g_stop.stopping);
    // Returning lets the render see stopRequested through its hook and finish the file with the
    // frames it has.
    if (first && g_stop.haveFrame.load())
        return;
    const OutputPhase phase = g_stop.phase.load();
    // The message hangs on unlink succeeding. Between the commit's rename and done() the phase is
    // still Writing but the temporary name is gone, so unlink fails and the program does not claim
    // that a finished output was not written.
    const bool removed = phase == OutputPhase::Writing && ::unlink(g_stop.tempPath.constData()) == 0;
    if (phase == OutputPhase::Preparing || removed)
        writeToStderr(g_stop.notWritten);
    // Unlike exit, this runs no destructors or atexit functions and flushes no stdio buffers, none
    // of which is allowed in a handler.
    _exit(kExitInterrupted);
}

class StopSignals {
public:
    // Fills in the state and both texts before sigaction installs the handler, so that a signal
    // cannot meet a half-built text.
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
        // A blocking read or write that the signal interrupts is resumed where possible instead of
        // failing with EINTR, so a request to stop does not show up as an I/O error.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    // runRenderCommand creates this object before the store, the feed and the writer, so it is
    // destroyed after them and the previous handlers come back last.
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

} // namespace

namespace {

// Rounds up to whole seconds and treats negative times as 0: 59.2 gives "1:00", 3725 gives
// "1:02:05".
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
    // Prints whatever the interval says, so the last count is shown, and closes the terminal line
    // so that the next message starts on its own.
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
        // The carriage return goes back to the line's start, and the escape sequence erases what a
        // longer earlier text left behind.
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
    // Starting from 0 holds the first line back for one full interval, 0.25 s on a terminal and 5
    // s elsewhere.
    double m_lastPrint = 0;
};

// None shares the encoder's exit code, so a run that failed without the writer naming a cause
// still gets one. With no default label, compilers can warn when a new Failure value is not
// handled.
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

} // namespace

QString renderUsage()
{
    return QStringLiteral(
        "render VIDEO COMMENTS -o OUT.webm|OUT.mp4|OUT.mkv [--size WxH] [--fps N] [--from S] [--to S]\n"
        "       [--speed X] [--outline-width N] [--outline normal|glow|double|shadow] [--effect EFFECT]\n"
        "       [--font FAMILYLIST] [--color #rrggbb] [--force-color] [--crf N]");
}

// Reports the first problem found: the words themselves, then each option in the order given, then
// the files and the rules that join several options. Repeating an option such as --fps overwrites
// the earlier value.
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
        // True means that the name was a frame option, even when its value was bad, so the error
        // has to be looked at separately.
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
            // Allows the widest range for now. The limit of 51 has to wait until all words are
            // read, because -o, which decides the container, may come after --crf.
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
    // Since --to accepts only values above 0, a negative one here means it was not given. An empty
    // span is refused as well: --from 10 --to 10 fails.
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
    // Can be dereferenced unchecked, because parseRenderArguments has refused output names that
    // have no container.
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
    // A duration that is not finite says nothing about where the video ends, so the check is
    // passed over then.
    if (const double duration = feed.videoDuration(); std::isfinite(duration) && options.from >= duration) {
        printError(QStringLiteral("--from is at or past the end of the video (%1 s)").arg(duration));
        return kExitUsage;
    }
    const recording::MovieSpan span = recording::movieSpan(feed, options.from, options.to, options.fps);
    const QSize frameSize = recording::movieFrameSize(options.size, feed.naturalSize());
    recording::MovieRender render(feed, store, options.settings, frameSize, span);

    // The file is written under a temporary name in the output's folder and
    // renamed into place once complete.
    struct stat outInfo { };
    // Asked before any frame is encoded, as otherwise a folder in the way would only show when the
    // finished file is renamed. A failing stat, as for an output that does not exist yet, lets the
    // render go on.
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
    // The writer is given the path and not this descriptor, so it is closed here.
    if (part.fd >= 0)
        ::close(part.fd);
    const QString& tempPath = part.path;
    if (tempPath.isEmpty()) {
        // The callback may already have set the phase to Writing for a file that could not be
        // made.
        stopSignals.done();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, createError));
        return kExitCannotCreate;
    }
    // Unlinks first and changes the phase second: the other way round, a signal between the two
    // would end the program with the file still there.
    auto removeTemp = [&] {
        ::unlink(nativePath(tempPath).constData());
        stopSignals.done();
    };

    MovieWriter writer;
    if (!writer.open(tempPath, render.movieOptions(container, options.crf, options.videoPath))) {
        writer.abandon();
        removeTemp();
        printError(QStringLiteral("cannot write %1: %2").arg(options.outputPath, writer.error()));
        return exitCodeFor(writer.failure());
    }

    ProgressLine progress(span.total, span.frameRate());
    recording::MovieRenderHooks hooks;
    hooks.stopRequested = [&] { return stopSignals.stopRequested(); };
    hooks.frameToKeep = [&] { stopSignals.frameToKeep(); };
    hooks.progress = [&](qint64 encoded) { progress.update(encoded); };
    bool encoderFailed = false;
    const qint64 frames = render.run(writer, hooks, encoderFailed);
    // Read once, right after the run. A first signal that arrives later, with a frame already
    // kept, still prints its line but leaves the result alone: the file is finished, committed and
    // reported as kExitOk.
    const bool interrupted = stopSignals.stopRequested();

    const double frameRate = span.frameRate();
    // finish is called only when the encoder worked and there is at least one frame. It gets the
    // length in seconds, so 90 frames at 30 per second make 3.
    if (encoderFailed || (frames > 0 && !writer.finish(double(frames) / frameRate))) {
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
    // The shortened movie is kept, yet the exit code differs from a full render's so that a script
    // can tell them apart.
    if (interrupted) {
        printError(QStringLiteral("interrupted: %1 holds the first %2 s")
                       .arg(options.outputPath)
                       .arg(double(frames) / frameRate, 0, 'f', 2));
        return kExitInterrupted;
    }
    return kExitOk;
}

} // namespace lumaflux
