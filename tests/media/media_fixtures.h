#pragma once
// Test media made at test time with the libav encoders. Every video frame carries its own
// index in its pixels (16 black/white cells across the upper half, bit 0 at the left), so
// a test can read back which frame is shown; the sound is a 440 Hz sine tone.
#include <QImage>
#include <QRect>
#include <QString>

namespace lumaflux::test {

struct TestVideoOptions {
    QString container = QStringLiteral("mp4");      // libavformat muxer: mp4, webm, matroska, ...
    QString videoCodec = QStringLiteral("libx264"); // encoder name; empty: no video
    QString audioCodec = QStringLiteral("aac");     // encoder name; empty: no sound
    int width = 320;
    int height = 180;
    double fps = 25;
    double seconds = 2;
    double gopSeconds = 1;      // key-frame spacing
    int bFrames = 2;            // H.264 only
    int rotation = 0;           // clockwise degrees written as display matrix
    int sarNum = 1, sarDen = 1; // sample aspect ratio
    bool beeps = true;          // tone only in the first 200 ms of every second (else all the time)
    int videoBitrate = 0;       // bits/s; 0: the encoder's quality default
    QString x264Preset = QStringLiteral("ultrafast");
    bool texture = false; // fine moving detail in the lower half (camera-like bit rates)
};

// Writes the file. False with a message in *error on failure.
bool makeTestVideo(const QString& path, const TestVideoOptions& options, QString* error = nullptr);

// Reads the index drawn in the picture shown in rect of image; -1 when unreadable.
int frameIndexAt(const QImage& image, const QRect& rect);

// Whether the fixture's tone sounds at a media time (the beep pattern).
inline bool beepAt(double seconds)
{
    return seconds - int(seconds) < 0.2;
}

// A folder for fixtures shared by the tests of one process (removed at exit).
QString fixtureDir();

} // namespace lumaflux::test
