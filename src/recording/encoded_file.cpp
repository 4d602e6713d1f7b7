/*
 * Wraps one FFmpeg output context from its creation to its closing. The order is create,
 * prepareEncoder before each encoder opens, addTrack, openForWriting, writeHeader, then encode or
 * writePacket, and finish at the end.
 */
#include "recording/encoded_file.h"

namespace lumaflux::recording {

EncodedFile::~EncodedFile()
{
    if (!m_format)
        return;
    // The context does not close its own output, so that comes first; after a successful finish pb
    // is already null.
    if (m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
}

int EncodedFile::create(const char* muxer, const QByteArray& file)
{
    const int rc = avformat_alloc_output_context2(&m_format, nullptr, muxer, file.constData());
    return rc < 0 ? rc : m_format ? 0 : AVERROR(ENOMEM);
}

void EncodedFile::prepareEncoder(AVCodecContext& encoder) const
{
    // Such muxers store the encoder's set-up data once in the header, not in the packets.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

AVStream* EncodedFile::addTrack(const AVCodecContext& encoder, int& rc)
{
    rc = 0;
    AVStream* track = avformat_new_stream(m_format, nullptr);
    if (!track || (rc = avcodec_parameters_from_context(track->codecpar, &encoder)) < 0)
        return nullptr;
    track->time_base = encoder.time_base;
    return track;
}

int EncodedFile::openForWriting(const QByteArray& file)
{
    return avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE);
}

int EncodedFile::writeHeader(AVDictionary** options)
{
    const int rc = avformat_write_header(m_format, options);
    m_headerWritten = rc >= 0;
    return rc;
}

int EncodedFile::writePacket(AVPacket* packet)
{
    int rc = av_interleaved_write_frame(m_format, packet);
    // Output is buffered, so an earlier disk error may show only here.
    if (rc >= 0 && m_format->pb && m_format->pb->error < 0)
        rc = m_format->pb->error;
    return rc;
}

int EncodedFile::encode(
    AVCodecContext* encoder, AVStream* track, const AVFrame* frame, AVPacket* packet, bool& encodeFailed)
{
    // Stays true unless writing a packet fails; it has meaning only with a negative result.
    encodeFailed = true;
    int rc = avcodec_send_frame(encoder, frame);
    if (rc < 0)
        return rc;
    for (;;) {
        rc = avcodec_receive_packet(encoder, packet);
        // Wanting more input and being fully drained are both normal ends of the loop.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // Writing the header may change the track's time base. From 1/30 to 1/1000, timestamp 3
        // becomes 100.
        av_packet_rescale_ts(packet, encoder->time_base, track->time_base);
        packet->stream_index = track->index;
        if ((rc = writePacket(packet)) < 0) {
            encodeFailed = false;
            return rc;
        }
    }
}

int EncodedFile::finish()
{
    int rc = av_write_trailer(m_format);
    if (rc >= 0 && m_format->pb->error < 0)
        rc = m_format->pb->error;
    if (rc < 0)
        return rc;
    // Flushing before the check brings out errors of the last buffered bytes. An early return
    // leaves the file open for the destructor.
    avio_flush(m_format->pb);
    return m_format->pb->error < 0 ? m_format->pb->error : avio_closep(&m_format->pb);
}

void setPictureColour(AVCodecContext& encoder)
{
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    encoder.color_range = AVCOL_RANGE_MPEG;
    encoder.colorspace = AVCOL_SPC_BT709;
    encoder.color_primaries = AVCOL_PRI_BT709;
    encoder.color_trc = AVCOL_TRC_BT709;
}

} // namespace lumaflux::recording
