#pragma once
// A recorded file read back with libav: its codecs, its pictures with their
// times, and its sound as 48 kHz stereo float; plus the tone measures the
// recording tests read from that sound.
#include <QImage>
#include <QString>

#include <vector>

namespace lumaflux::test {

struct DecodedPicture {
    double seconds = 0;
    QImage image; // RGB32
};

struct DecodedTake {
    QString error;  // empty when the file could be read
    QString format; // the demuxer's names, e.g. "matroska,webm"
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    double durationSeconds = 0;
    std::vector<DecodedPicture> pictures; // every keepEvery-th picture
    int pictureCount = 0;
    std::vector<float> sound; // interleaved stereo, from the file's time 0
    int sampleRate = 0;
};

// Reads the whole file; keeps every keepEvery-th picture (all with 1).
DecodedTake decodeTake(const QString& path, int keepEvery = 1);

// Strength of a frequency in the sound around a time (Hann window of windowSeconds),
// as the amplitude of a sine of that frequency (1.0 = full scale).
double toneStrength(
    const std::vector<float>& stereo, int rate, double frequency, double centerSeconds, double windowSeconds = 0.02);

} // namespace lumaflux::test
