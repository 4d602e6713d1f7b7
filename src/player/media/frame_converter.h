#pragma once
// Scales and converts a decoded frame with swscale straight into a rectangle of a QImage.
#include <QImage>
#include <QRect>

struct AVFrame;
struct SwsContext;

namespace lumaflux::media {

class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Draws frame (rotated clockwise by `rotation` degrees, a multiple of 90) scaled to fill
    // rect of target. Format_ARGB32_Premultiplied, Format_ARGB32 and Format_RGB32 targets
    // with rect inside the image and no rotation take the direct path (swscale writes
    // into the image's own rows); anything else goes through a temporary picture.
    // False when there is nothing to draw or the conversion fails.
    bool draw(const AVFrame* frame, int rotation, QImage& target, const QRect& rect);

private:
    bool scaleInto(const AVFrame* frame, uint8_t* dst, int dstStride, int w, int h, bool premultiply);

    SwsContext* m_ctx = nullptr;
    int m_srcW = 0, m_srcH = 0, m_srcFormat = -1, m_dstW = 0, m_dstH = 0, m_colorspace = -1, m_range = -1;
    QImage m_temp;
};

} // namespace lumaflux::media
