#pragma once
// Encodes composed pictures and a source file's sound into a movie file, for the
// headless render command: the container follows the file's ending
//   .webm  VP9 + Opus
//   .mp4   H.264 (yuv420p, index at the front) + AAC
//   .mkv   H.264 + Opus
// The source's sound is copied as it is when the container takes its codec and
// re-encoded otherwise, trimmed to the rendered span and in step with the
// pictures. Used from one thread; every call does its work before it returns.
#include <QImage>
#include <QSize>
#include <QString>

#include <limits>
#include <memory>
#include <optional>

namespace lumaflux::recording {

enum class MovieContainer { WebM, Mp4, Matroska };

// The container named by a file's ending (.webm, .mp4, .mkv; any case).
std::optional<MovieContainer> movieContainerFor(const QString& path);

struct MovieOptions {
    MovieContainer container = MovieContainer::WebM;
    QSize size;       // the picture size (made even)
    int rateNum = 30; // pictures a second, as a fraction
    int rateDen = 1;
    int crf = -1;         // quality (lower is better); -1: the encoder's default here
    int threads = 2;      // encoder threads
    QString soundSource;  // the file whose sound goes in; empty: no sound
    double soundFrom = 0; // where in the source the movie starts, seconds
    double endSeconds = std::numeric_limits<double>::infinity(); // the movie's planned length
};

class MovieWriter {
public:
    // What went wrong, for the command's exit status.
    enum class Failure { None, Create, Encoder, Write };

    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Starts the encoders, creates the file and writes its header.
    bool open(const QString& path, const MovieOptions& options);
    // The picture shown from frame `index` on (index / rate seconds); indices grow.
    // Premultiplied or plain ARGB32 and RGB32; transparency shows black.
    bool writePicture(const QImage& picture, qint64 index);
    // Sound up to endSeconds of the movie, encoders drained, index written. The
    // file is complete only when this returns true.
    bool finish(double endSeconds);
    // Closes without finishing (after a failure); the file is left incomplete.
    void abandon();

    bool hasSound() const;
    bool copiesSound() const; // the source's sound packets go in as they are
    QString error() const { return m_error; }
    Failure failure() const { return m_failure; }

    struct State;

private:
    bool fail(Failure failure, const QString& what, int code = 0);

    std::unique_ptr<State> m_state;
    QString m_error;
    Failure m_failure = Failure::None;
};

// The default quality of a container's video encoder (its --crf).
int defaultCrf(MovieContainer container);

// A path as FFmpeg's file protocol takes it: whatever the name looks like, it is
// never read as another protocol or an option.
QByteArray ffmpegFilePath(const QString& path);

} // namespace lumaflux::recording
