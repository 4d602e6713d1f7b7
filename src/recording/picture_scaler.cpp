/*
 * Scales 32-bit pictures into a rectangle of a planar YUV frame, keeping one swscale context
 * between calls for as long as the sizes and format stay the same.
 */
#include "recording/picture_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace lumaflux::recording {

QImage bgraPicture(const QImage& picture)
{
    const QImage::Format format = picture.format();
    if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32 || format == QImage::Format_RGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PictureScaler::~PictureScaler()
{
    sws_freeContext(m_scaler);
}

bool PictureScaler::scale(const QImage& source, AVFrame* frame, QRect part)
{
    // The part's position is not compared: it only moves the plane pointers below, so one scaler
    // serves equal-sized parts anywhere.
    if (!m_scaler || source.size() != m_source || source.format() != m_format || part.size() != m_part) {
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(source.width(), source.height(), AV_PIX_FMT_BGRA, part.width(), part.height(),
            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Full-range RGB in, limited-range YUV out; 1 << 16 is 1.0 in fixed point and leaves
        // contrast and saturation unchanged.
        sws_setColorspaceDetails(m_scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        m_source = source.size();
        m_format = source.format();
        m_part = part.size();
    }
    uint8_t* planes[3];
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        // Chroma has half the rows and columns: a part at (64, 36) starts at row 36, byte 64 in
        // luma but row 18, byte 32 in chroma.
        planes[p] = frame->data[p] + (part.y() >> shift) * frame->linesize[p] + (part.x() >> shift);
    }
    const uint8_t* src[1] = {source.constBits()};
    const int srcStride[1] = {int(source.bytesPerLine())};
    sws_scale(m_scaler, src, srcStride, 0, source.height(), planes, frame->linesize);
    return true;
}

} // namespace lumaflux::recording
