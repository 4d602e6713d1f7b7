#include "player/recorder.h"

#include "comments/download_saver.h"
#include "media/video_player.h"
#include "recording/media_sound_capture.h"
#include "recording/microphone_capture.h"
#include "recording/take_encoder.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumaflux {

using namespace recording;

struct Recorder::Take {
    TakeClock clock;
    TakeEncoder encoder;
    std::unique_ptr<MediaSoundCapture> mediaSound;
    std::unique_ptr<MicrophoneCapture> microphone;
};

Recorder::Recorder(VideoPlayer& player, RecorderHooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks))
{
    // A take running when the program quits ends at that moment, not when the
    // window's scene has been torn down after it (a tenth of a second and more
    // on a busy machine); the file is still written before the program exits.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_take)
                endTake(true);
        });
    }
}

Recorder::~Recorder()
{
    m_pendingTake.reset();
    if (m_take)
        endTake(true);
    for (auto& take : m_finishing)
        take->encoder.wait();
}

void Recorder::recButtonClicked()
{
    if (m_isRecording)
        stopRecording();
    else
        startRecording();
}

void Recorder::startRecording()
{
    // A second click while the microphone is asked for is ignored: one start at a time.
    if (m_pendingTake)
        return;
    m_pendingTake = std::make_unique<Take>();
    Take* take = m_pendingTake.get();
    take->microphone = std::make_unique<MicrophoneCapture>(take->encoder, take->clock);
    take->microphone->request([this](bool microphone) { continueStart(microphone); });
}

// The rest of the start, once the microphone has answered.
void Recorder::continueStart(bool microphone)
{
    std::unique_ptr<Take> take = std::move(m_pendingTake);
    if (!microphone)
        take->microphone.reset();
    // The surface at its size now; the first picture taken fixes the file's size.
    QSize size = m_hooks.surfaceSize();
    if (size.isEmpty())
        size = QSize(300, 150);
    // The media's sound (when it has any) and the microphone's, mixed into one track.
    const bool mediaSound = m_player.hasAudio();
    WebmOptions options = m_encoding;
    options.size = size;
    options.withSound = mediaSound || microphone;
    const QString folder = m_folder.isEmpty() ? downloadFolder() : m_folder;
    Take* raw = take.get();
    const bool started = take->encoder.start(folder, kFileName, options, [this, raw](const TakeResult& result) {
        // On the worker thread: the rest happens on the interface thread.
        QMetaObject::invokeMethod(
            this, [this, raw, result] { takeFinished(&raw->encoder, result); }, Qt::QueuedConnection);
    });
    if (!started) {
        take->microphone.reset();
        m_hooks.showMessage(take->encoder.folderUnusable()
                ? QStringLiteral("%1 を保存できませんでした: %2").arg(kFileName, take->encoder.error())
                : kStartFailed);
        return;
    }
    if (mediaSound) {
        take->mediaSound = std::make_unique<MediaSoundCapture>(take->encoder, take->clock);
        m_player.setSoundTap(take->mediaSound.get());
    }
    // The file's time 0 is now, when the take can capture, not the click: waiting for the
    // microphone or the encoder is no part of the take.
    take->clock.restart();
    m_take = std::move(take);
    m_lastCaptureSlot = -1;
    m_picturesCaptured = 0;
    m_isRecording = true;
    emit recordingChanged();

    m_hooks.resetForTake();
    // A paused (or ended) video starts again from the beginning.
    if (m_player.paused()) {
        m_player.setCurrentTime(0);
        m_player.play();
    }
}

void Recorder::stopRecording()
{
    if (m_take)
        endTake(true);
    if (m_isRecording) {
        m_isRecording = false;
        emit recordingChanged();
    }
    if (!m_player.paused())
        m_player.pause();
}

// Releases the take's captures; its encoder goes on writing until the file is done.
void Recorder::endTake(bool finish)
{
    std::unique_ptr<Take> take = std::move(m_take);
    if (take->mediaSound)
        m_player.setSoundTap(nullptr); // no call reaches the capture after this
    if (take->microphone)
        take->microphone->stop();
    if (finish)
        take->encoder.finish(take->clock.ms());
    m_finishing.push_back(std::move(take));
}

void Recorder::surfaceRedrawn(const QImage& surface)
{
    if (!m_take)
        return;
    const qint64 now = m_take->clock.ms();
    const qint64 slot = now * kMaxCaptureFps / 1000;
    if (slot == m_lastCaptureSlot)
        return;
    m_lastCaptureSlot = slot;
    ++m_picturesCaptured;
    m_take->encoder.addPicture(surface, now);
}

void Recorder::takeFinished(TakeEncoder* encoder, const TakeResult& result)
{
    // A take that failed while running ends the recording.
    if (m_take && &m_take->encoder == encoder) {
        endTake(false);
        m_isRecording = false;
        emit recordingChanged();
    }
    for (auto it = m_finishing.begin(); it != m_finishing.end(); ++it) {
        if (&(*it)->encoder == encoder) {
            (*it)->encoder.wait();
            m_finishing.erase(it);
            break;
        }
    }
    if (result.ok) {
        m_hooks.showSaved(result.path);
        emit takeSaved(result.path);
    } else {
        m_hooks.showMessage(QStringLiteral("%1 を保存できませんでした: %2").arg(kFileName, result.error));
        emit takeFailed(result.error);
    }
}

void Recorder::waitForTakes()
{
    for (auto& take : m_finishing)
        take->encoder.wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace lumaflux
