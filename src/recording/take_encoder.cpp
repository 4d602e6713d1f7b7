/*
 * Runs a take as a queue of jobs that one worker thread handles strictly in order. Callers on
 * other threads only append jobs under the mutex; once the worker runs, it alone uses the writer,
 * the timeline and the mix buffer, so these need no lock. Pictures drive the sound: each one
 * encoded lets the mix advance to a margin behind it, and the finish job mixes the rest. The
 * worker ends through either complete() or giveUp(), and both report the result.
 */
#include "recording/take_encoder.h"

#include "comments/download_saver.h"
#include "comments/part_file.h"
#include "recording/abandoned_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace lumaflux::recording {

TakeEncoder::~TakeEncoder()
{
    // There is no worker to end if start() failed or was never called, or if wait() has already
    // joined it.
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // When the end is already queued or the worker has given up, joining is enough. Otherwise
        // the take ends at the last picture accepted.
        if (!m_finishing) {
            // Closing mid-take: what was recorded so far is kept.
            m_jobs.push_back(Job{Job::Finish, {}, {}, SoundTimeline::MediaSound, m_lastPictureMs});
            m_finishing = true;
        }
    }
    m_wake.notify_one();
    m_worker.join();
}

bool TakeEncoder::start(const QString& folder, const QString& fileName, const WebmOptions& options, Finished finished)
{
    removeAbandonedParts(folder, fileName);
    // The part file is made in the folder now, so an unwritable folder shows before recording.
    QString error;
    m_part = createPartFile(QDir(folder).filePath(fileName), error);
    if (m_part.fd < 0) {
        m_startError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), error);
        m_folderUnusable = true;
        return false;
    }
    ::close(m_part.fd);
    // The writer opens the part file by its path, which is why the descriptor was closed above.
    if (!m_writer.open(m_part.path, options)) {
        m_startError = m_writer.error();
        m_writer.abandon();
        QFile::remove(m_part.path);
        return false;
    }
    m_withSound = options.withSound;
    m_folder = folder;
    m_fileName = fileName;
    m_finished = std::move(finished);
    // Started last, so that the worker sees the fields above already set and can read them without
    // the lock.
    m_worker = std::thread([this] { run(); });
    return true;
}

void TakeEncoder::push(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // Nothing may follow the finish job, as the worker returns after it; late pictures and
        // sound are ignored.
        if (m_finishing)
            return;
        if (job.kind == Job::Picture) {
            // Only pictures are limited. Sound, restart and finish jobs are always queued, since
            // losing one would leave a gap or an unfinished take.
            if (m_waitingPictures >= kMaxWaitingPictures) {
                ++m_dropped;
                return;
            }
            ++m_waitingPictures;
            m_lastPictureMs = job.at;
        }
        m_finishing = job.kind == Job::Finish;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void TakeEncoder::addPicture(const QImage& picture, qint64 timeMs)
{
    // A copy of its own: the surface is drawn over again by the next frame.
    push(Job{Job::Picture, picture.copy(), {}, SoundTimeline::MediaSound, timeMs});
}

void TakeEncoder::addSound(SoundTimeline::Source source, const float* interleaved, int frameCount, qint64 position)
{
    if (!m_withSound || frameCount <= 0)
        return;
    // The samples are copied before the lock is taken, and the caller may reuse its buffer on
    // return.
    push(Job{Job::Sound, {}, std::vector<float>(interleaved, interleaved + size_t(frameCount) * 2), source, position});
}

void TakeEncoder::restartSound(SoundTimeline::Source source)
{
    // Queued like the sound itself, so it takes effect between the blocks added before and after
    // it.
    push(Job{Job::Restart, {}, {}, source, 0});
}

void TakeEncoder::finish(qint64 endMs)
{
    push(Job{Job::Finish, {}, {}, SoundTimeline::MediaSound, endMs});
}

void TakeEncoder::wait()
{
    // Only joins, so finish() has to come first: the worker otherwise keeps waiting for jobs. Not
    // to be called from the Finished callback, which runs on the worker itself.
    if (m_worker.joinable())
        m_worker.join();
}

int TakeEncoder::droppedPictures() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

int TakeEncoder::encodedPictures() const
{
    std::lock_guard lock(m_mutex);
    return m_encoded;
}

void TakeEncoder::run()
{
#ifdef __linux__
    // The window comes first: on a busy machine the take loses pictures, not the window frames.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWorkerNiceness);
#endif
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // A picture stops counting once taken, so three can wait while a fourth is being
            // encoded.
            if (job.kind == Job::Picture)
                --m_waitingPictures;
        }
        // Runs without the lock, so callers can go on adding jobs during a slow encode.
        if (!handle(job)) {
            giveUp(m_writer.error());
            return;
        }
        if (job.kind == Job::Finish) {
            complete();
            return;
        }
    }
}

bool TakeEncoder::handle(Job& job)
{
    switch (job.kind) {
    case Job::Picture: {
        if (!m_writer.writePicture(job.picture, job.at))
            return false;
        {
            std::lock_guard lock(m_mutex);
            ++m_encoded;
        }
        // A picture at 5000 ms lets sound out up to 4000 ms, frame 192000; during the first second
        // nothing is mixed yet.
        const qint64 behind = job.at - kSoundMarginMs;
        return behind <= 0 || mixSoundUntil(behind * SoundTimeline::kSampleRate / 1000);
    }
    case Job::Sound: m_timeline.place(job.source, job.sound.data(), int(job.sound.size() / 2), job.at); return true;
    case Job::Restart: m_timeline.restart(job.source); return true;
    // No margin here, as no more sound can come: an end at 5250 ms mixes up to frame 252000 before
    // the writer finishes. If the mixing fails, the writer is not finished and the take is given
    // up.
    case Job::Finish: return mixSoundUntil(job.at * SoundTimeline::kSampleRate / 1000) && m_writer.finish(job.at);
    }
    return true;
}

bool TakeEncoder::mixSoundUntil(qint64 frame)
{
    if (!m_withSound)
        return true;
    m_mixed.clear();
    m_timeline.takeUntil(frame, m_mixed);
    // Nothing is mixed when the frame is not past the output position, and that counts as success.
    return m_mixed.empty() || m_writer.writeSound(m_mixed.data(), int(m_mixed.size() / 2));
}

void TakeEncoder::complete()
{
    TakeResult result;
    // The first free name now, kept even if another file takes it meanwhile.
    PartFile finished = m_part;
    finished.target = uniqueFilePath(m_folder, m_fileName);
    QString error;
    if (commitPartFile(finished, error, true)) {
        // A download is readable like any other file the user saves.
        QFile::setPermissions(
            finished.target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        result.ok = true;
        result.path = finished.target;
    } else {
        result.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(finished.target), error);
    }
    // Called without the mutex held, so the callback can read the picture counts.
    if (m_finished)
        m_finished(result);
}

void TakeEncoder::giveUp(const QString& error)
{
    // The writer lets go of the file before it is removed.
    m_writer.abandon();
    QFile::remove(m_part.path);
    {
        std::lock_guard lock(m_mutex);
        // Also keeps the destructor from queueing a finish job that no worker would take.
        m_finishing = true; // later pictures and sound are not taken any more
        m_jobs.clear();
    }
    if (m_finished)
        m_finished(TakeResult{false, {}, error});
}

} // namespace lumaflux::recording
