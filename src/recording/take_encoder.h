#pragma once
// One take's encoding on a worker thread of its own: pictures and sound are
// handed over with a short lock and never waited for; the worker mixes the
// sound, encodes, and writes a temporary file in the download folder that is
// renamed to its download name when the take is finished.
#include "comments/part_file.h"
#include "recording/sound_timeline.h"
#include "recording/webm_writer.h"

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumaflux::recording {

struct TakeResult {
    bool ok = false;
    QString path;  // the finished file
    QString error; // why there is none
};

class TakeEncoder {
public:
    // Pictures waiting for the encoder beyond this are dropped: a slow encoder
    // lowers the take's frame rate instead of holding up the window.
    static constexpr int kMaxWaitingPictures = 3;
    // Sound is mixed this long behind the newest picture, so that late blocks (the
    // microphone's, handed over every few tens of milliseconds) still find their place.
    static constexpr qint64 kSoundMarginMs = 1000;
    // The worker's scheduling niceness (Linux): above the window's threads.
    static constexpr int kWorkerNiceness = 10;

    // Called on the worker thread once the take has ended, well or not.
    using Finished = std::function<void(const TakeResult&)>;

    TakeEncoder() = default;
    ~TakeEncoder(); // finishes the file first if the take is still open
    TakeEncoder(const TakeEncoder&) = delete;
    TakeEncoder& operator=(const TakeEncoder&) = delete;

    // Creates the temporary file in folder and starts the encoders and the worker.
    // False with error() when the file or an encoder cannot be made (nothing is left behind).
    bool start(const QString& folder, const QString& fileName, const WebmOptions& options, Finished finished);
    QString error() const { return m_startError; }
    // The start failed because the folder takes no file (rather than an encoder).
    bool folderUnusable() const { return m_folderUnusable; }

    // From the interface thread: the picture shown from timeMs on the take's clock.
    void addPicture(const QImage& picture, qint64 timeMs);
    // From any thread: sound at a position in frames on the take's clock.
    void addSound(SoundTimeline::Source source, const float* interleaved, int frameCount, qint64 position);
    void restartSound(SoundTimeline::Source source);
    // Ends the take at endMs; the file is finished on the worker, then Finished is called.
    void finish(qint64 endMs);
    // Waits until the worker is done (the file finished or given up).
    void wait();

    int droppedPictures() const;
    int encodedPictures() const;

private:
    struct Job {
        enum Kind { Picture, Sound, Restart, Finish } kind;
        QImage picture;
        std::vector<float> sound;
        SoundTimeline::Source source = SoundTimeline::MediaSound;
        qint64 at = 0; // ms for pictures and the end, frames for sound
    };
    void push(Job job);
    void run();
    bool handle(Job& job);
    bool mixSoundUntil(qint64 frame);
    void complete();
    void giveUp(const QString& error);

    WebmWriter m_writer;
    SoundTimeline m_timeline;
    std::vector<float> m_mixed;
    bool m_withSound = false;
    PartFile m_part;
    QString m_folder;
    QString m_fileName;
    QString m_startError;
    bool m_folderUnusable = false;
    Finished m_finished;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_waitingPictures = 0;
    int m_dropped = 0;
    int m_encoded = 0;
    qint64 m_lastPictureMs = 0;
    bool m_finishing = false;
    std::thread m_worker;
};

} // namespace lumaflux::recording
