#pragma once
// One file of encoded tracks, as both writers make it: the muxer and its
// tracks, the packets out of the encoders written in order, and the end. Every
// call returns 0 or FFmpeg's negative error code; the writers put it in words.
#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lumaflux::recording {

class EncodedFile {
public:
    EncodedFile() = default;
    ~EncodedFile(); // an unfinished file is closed as it stands
    EncodedFile(const EncodedFile&) = delete;
    EncodedFile& operator=(const EncodedFile&) = delete;

    // The muxer ("webm", "mp4", "matroska") for `file`, not created yet.
    int create(const char* muxer, const QByteArray& file);
    AVFormatContext* format() const { return m_format; }
    // Sets what an encoder must know of this file before it opens.
    void prepareEncoder(AVCodecContext& encoder) const;
    // A track for what `encoder` makes, in its time base; null on failure.
    AVStream* addTrack(const AVCodecContext& encoder, int& rc);
    // Creates the file on disk.
    int openForWriting(const QByteArray& file);
    int writeHeader(AVDictionary** options);
    bool headerWritten() const { return m_headerWritten; }
    // One packet, interleaved with the other tracks'; a refusal of the disk
    // counts as a failure of the write.
    int writePacket(AVPacket* packet);
    // Sends a frame (nullptr: drain) to the encoder and writes every packet
    // that comes out into `track`. encodeFailed tells which side failed.
    int encode(AVCodecContext* encoder, AVStream* track, const AVFrame* frame, AVPacket* packet, bool& encodeFailed);
    // The index, then everything flushed to the disk and the file closed.
    int finish();

private:
    AVFormatContext* m_format = nullptr;
    bool m_headerWritten = false;
};

// The colour of the pictures both writers encode: 4:2:0, limited range, BT.709.
void setPictureColour(AVCodecContext& encoder);

} // namespace lumaflux::recording
