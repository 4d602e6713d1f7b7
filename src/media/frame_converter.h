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
    //
    // frameId (non-zero) names the picture: the frame loop redraws the same picture at up
    // to 120 frames a second, so the last converted picture is kept, and drawing the same
    // frameId at the same size again copies rows instead of scaling again (a tenth of the
    // cost for a 1080p source).
    bool draw(const AVFrame* frame, int rotation, QImage& target, const QRect& rect, quint64 frameId = 0);

private:
    bool scaleInto(const AVFrame* frame, uint8_t* dst, int dstStride, int w, int h, bool premultiply);
    bool drawDirect(const AVFrame* frame, QImage& target, const QRect& rect, quint64 frameId);

    SwsContext* m_ctx = nullptr;
    int m_srcW = 0, m_srcH = 0, m_srcFormat = -1, m_dstW = 0, m_dstH = 0, m_colorspace = -1, m_range = -1;
    QImage m_temp;
    QImage m_cache; // the last picture drawn on the direct path, at its drawn size
    quint64 m_cacheId = 0;
    QImage::Format m_cacheFormat = QImage::Format_Invalid;
};

} // namespace lumaflux::media
