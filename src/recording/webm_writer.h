#pragma once
// Encodes pictures and sound into a WebM file: VP8 (libvpx, real-time settings)
// and Opus, muxed by libavformat. Used from one thread (the recorder's worker);
// every call does its work before it returns.
//
// The picture size is fixed by the first picture (the encoders are tried at
// the size given to open(), so a failing encoder shows at once). Later pictures
// of another size (the window was resized during a take) are scaled into it
// with their aspect kept and black bars around, so the file plays everywhere
// from start to end.
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace lumaflux::recording {

struct WebmOptions {
    QSize size;                                      // the picture size of the file (made even)
    bool withSound = true;                           // an Opus track
    QString videoEncoder = QStringLiteral("libvpx"); // FFmpeg encoder names
    QString audioEncoder = QStringLiteral("libopus");
    int videoBitrate = 0; // bits/s; 0: chosen from the picture size
    int encoderThreads = 1;
};

class WebmWriter {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Pictures a second: the file has one picture in every slot of 1 / kPictureRate s.
    static constexpr int kPictureRate = 30;

    WebmWriter();
    ~WebmWriter();
    WebmWriter(const WebmWriter&) = delete;
    WebmWriter& operator=(const WebmWriter&) = delete;

    // Starts the encoders and creates the file. False with error() on failure.
    bool open(const QString& path, const WebmOptions& options);
    // A picture shown from timeMs on (the take's clock), in the slot that time falls in.
    // A picture for a slot that has one already is left out; slots that got none repeat
    // the picture before; the first picture fills the slots from 0.
    // Premultiplied or plain ARGB32 and RGB32 pictures; transparency shows black.
    bool writePicture(const QImage& picture, qint64 timeMs);
    // Sound: 48 kHz stereo float, interleaved, following on from the last block.
    bool writeSound(const float* interleaved, int frameCount);
    // Encodes what is still buffered, holds the last picture until endMs and
    // closes the file. The file is complete only when this returns true.
    bool finish(qint64 endMs);
    // Closes without finishing (after a failure); the file is left incomplete.
    void abandon();

    QString error() const { return m_error; }
    QSize size() const;
    qint64 soundFramesWritten() const;

    struct State; // the encoders and the file, while open

private:
    std::unique_ptr<State> m_state;
    QString m_error;
};

// The bit rate used for a picture size when none is given: about 0.15 bits per
// pixel at 30 pictures a second (4 Mbit/s at 1280 x 720).
int defaultVideoBitrate(QSize size);

} // namespace lumaflux::recording
