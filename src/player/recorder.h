#pragma once
// Recording the composed picture with sound: the record button's two states,
// the start (surface, media sound, microphone, encoder, the resets for a clean
// take, rewind-and-play) and the stop (finish the file, offer it as a download).
// Every take has its own encoder, microphone and captures, released at its stop.
#include "comments/hook.h"
#include "recording/take_clock.h"
#include "recording/webm_writer.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace lumaflux {

class VideoPlayer;

namespace recording {
class MediaSoundCapture;
class MicrophoneCapture;
class TakeEncoder;
struct TakeResult;
} // namespace recording

// The parts of the window a take resets or reports to.
struct RecorderHooks {
    Hook<QSize()> surfaceSize;                 // the overlay surface's pixel size now
    Hook<void()> resetForTake;                 // lanes, chat log and extension phase
    Hook<void(const QString&)> showMessage;    // the modal message box
    Hook<void(const QString& path)> showSaved; // the saved-path notice
};

class Recorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY recordingChanged)

public:
    // One picture for each of the file's picture slots.
    static constexpr int kMaxCaptureFps = recording::WebmWriter::kPictureRate;
    static inline const QString kFileName = QStringLiteral("recorded_comment_video.webm");
    static inline const QString kIdleText = QStringLiteral("🎥 映像+音声+録画");
    static inline const QString kRecordingText = QStringLiteral("⏹ 録画停止・保存");
    static inline const QString kStartFailed = QStringLiteral("録画の開始に失敗しました。");

    Recorder(VideoPlayer& player, RecorderHooks hooks, QObject* parent = nullptr);
    ~Recorder() override; // a running take is finished and written first

    bool isRecording() const { return m_isRecording; }
    QString buttonText() const { return m_isRecording ? kRecordingText : kIdleText; }

    // The record button.
    Q_INVOKABLE void recButtonClicked();
    // Asynchronous: it waits for the microphone's answer, then starts the take.
    void startRecording();
    bool isStarting() const { return m_pendingTake != nullptr; }
    void stopRecording();

    // The frame loop composed a new surface: taken at most 30 times a second.
    void surfaceRedrawn(const QImage& surface);

    // Where takes are saved (the download folder unless set) and how they are
    // encoded; for tests and tools.
    void setFolder(const QString& folder) { m_folder = folder; }
    void setEncoding(const recording::WebmOptions& options) { m_encoding = options; }
    // Waits until every stopped take has been written (or has failed), then
    // delivers their notices.
    void waitForTakes();
    // Pictures of the running take so far (handed over and dropped).
    int picturesCaptured() const { return m_picturesCaptured; }

signals:
    void recordingChanged();
    void takeSaved(const QString& path);
    void takeFailed(const QString& error);

private:
    struct Take;
    void continueStart(bool microphone);
    void endTake(bool finish);
    void takeFinished(recording::TakeEncoder* encoder, const recording::TakeResult& result);

    VideoPlayer& m_player;
    RecorderHooks m_hooks;
    QString m_folder;
    recording::WebmOptions m_encoding;
    std::unique_ptr<Take> m_pendingTake;            // waiting for the microphone's answer
    std::unique_ptr<Take> m_take;                   // the running take
    std::vector<std::unique_ptr<Take>> m_finishing; // stopped takes still being written
    bool m_isRecording = false;
    qint64 m_lastCaptureSlot = -1;
    int m_picturesCaptured = 0;
};

} // namespace lumaflux
