/*
 * Converts decoded frames to 32-bit pixels with swscale and places them in a QImage. draw() picks
 * the path: an unrotated frame whose rectangle lies inside a 32-bit target goes through
 * drawDirect(), which can reuse the last converted picture, and the rest is converted into m_temp
 * and painted with QPainter. Both paths convert in scaleInto(), which keeps one swscale context
 * and rebuilds it when the source or the output size changes. The context and pictures are members
 * without a lock, so a converter must serve one thread at a time.
 */
#include "media/frame_converter.h"

#include <QPainter>
#include <QTransform>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace lumaflux::media {

namespace {

// The memory layout of QImage's 32-bit formats (0xAARRGGBB in native words).
constexpr AVPixelFormat kQtPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

// The YUVJ formats have the same planes as the plain ones and differ just in being full range.
// fullRange is set but not cleared here, so a range already read from the frame survives.
AVPixelFormat normalizeFormat(AVPixelFormat f, bool& fullRange)
{
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return f;
    }
}

int swsColorspace(const AVFrame* f)
{
    switch (f->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    default: return f->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601; // what players assume
    }
}

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_ctx);
}

bool FrameConverter::scaleInto(const AVFrame* frame, uint8_t* dst, int dstStride, int w, int h, bool premultiply)
{
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat src = normalizeFormat(AVPixelFormat(frame->format), fullRange);
    const int cs = swsColorspace(frame);
    // The context is bound to these values: one built for another size, format, matrix or range
    // would give wrong pixels or read out of bounds.
    if (!m_ctx || m_srcW != frame->width || m_srcH != frame->height || m_srcFormat != src || m_dstW != w || m_dstH != h
        || m_colorspace != cs || m_range != int(fullRange)) {
        sws_freeContext(m_ctx);
        m_ctx = sws_getContext(
            frame->width, frame->height, src, w, h, kQtPixelFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_srcW = frame->width;
        m_srcH = frame->height;
        m_srcFormat = src;
        m_dstW = w;
        m_dstH = h;
        m_colorspace = cs;
        m_range = int(fullRange);
        if (!m_ctx)
            return false;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(src);
        // An RGB source has no YUV matrix to set.
        if (d && !(d->flags & AV_PIX_FMT_FLAG_RGB)) {
            const int* coef = sws_getCoefficients(cs);
            // The output is full range (1); brightness is 0, and contrast and saturation are 1.0
            // in 16.16 fixed point, which is 65536.
            sws_setColorspaceDetails(
                m_ctx, coef, int(fullRange), sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
    }
    uint8_t* dstData[4] = {dst, nullptr, nullptr, nullptr};
    int dstLines[4] = {dstStride, 0, 0, 0};
    const int rows = sws_scale(m_ctx, frame->data, frame->linesize, 0, frame->height, dstData, dstLines);
    if (rows <= 0)
        return false;
    // swscale leaves the colours unmultiplied by alpha. A source without alpha comes out opaque,
    // where premultiplying would change nothing, so the pass is skipped.
    if (premultiply) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(src);
        if (d && (d->flags & AV_PIX_FMT_FLAG_ALPHA)) {
            for (int y = 0; y < h; ++y) {
                auto* p = reinterpret_cast<QRgb*>(dst + qsizetype(y) * dstStride);
                for (int x = 0; x < w; ++x)
                    p[x] = qPremultiply(p[x]);
            }
        }
    }
    return true;
}

bool FrameConverter::drawDirect(const AVFrame* frame, QImage& target, const QRect& rect, quint64 frameId)
{
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    const qsizetype stride = target.bytesPerLine();
    uint8_t* dst = target.bits() + qsizetype(rect.y()) * stride + qsizetype(rect.x()) * 4;
    // The target format is part of the key because the cache holds the target's raw bytes: the
    // same translucent pixel differs between ARGB32 and its premultiplied form.
    const bool cached = frameId != 0 && frameId == m_cacheId && m_cache.size() == rect.size()
        && m_cacheFormat == target.format();
    if (cached) {
        for (int y = 0; y < rect.height(); ++y)
            memcpy(dst + y * stride, m_cache.constScanLine(y), size_t(rowBytes));
        return true;
    }
    if (!scaleInto(frame, dst, int(stride), rect.width(), rect.height(),
            target.format() == QImage::Format_ARGB32_Premultiplied)) {
        m_cacheId = 0;
        return false;
    }
    if (frameId == 0)
        return true;
    if (m_cache.size() != rect.size())
        m_cache = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rect.height(); ++y)
        memcpy(m_cache.scanLine(y), dst + y * stride, size_t(rowBytes));
    m_cacheId = frameId;
    m_cacheFormat = target.format();
    return true;
}

bool FrameConverter::draw(const AVFrame* frame, int rotation, QImage& target, const QRect& rect, quint64 frameId)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || target.isNull() || rect.isEmpty())
        return false;
    const QImage::Format fmt = target.format();
    const bool direct32 = fmt == QImage::Format_ARGB32_Premultiplied || fmt == QImage::Format_ARGB32
        || fmt == QImage::Format_RGB32;
    if (direct32 && rotation == 0 && target.rect().contains(rect))
        return drawDirect(frame, target, rect, frameId);
    // Rotated pictures, other formats and clipped rectangles: via a temporary picture.
    const bool swap = (rotation % 180) != 0;
    // The turn happens after scaling, so a 1080x1920 rectangle at 90 degrees needs a 1920x1080
    // temporary picture.
    const QSize tempSize = swap ? rect.size().transposed() : rect.size();
    if (m_temp.size() != tempSize)
        m_temp = QImage(tempSize, QImage::Format_ARGB32_Premultiplied);
    if (!scaleInto(frame, m_temp.bits(), int(m_temp.bytesPerLine()), tempSize.width(), tempSize.height(), true))
        return false;
    QPainter p(&target);
    // Source mode replaces the target pixels, alpha included, instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (rotation == 0) {
        p.drawImage(rect.topLeft(), m_temp);
    } else {
        QTransform t;
        // The calls act on a point in reverse order: the picture's centre moves to the origin, is
        // rotated there, and then lands on the centre of rect.
        t.translate(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0);
        t.rotate(rotation);
        t.translate(-tempSize.width() / 2.0, -tempSize.height() / 2.0);
        p.setTransform(t);
        p.drawImage(0, 0, m_temp);
    }
    return true;
}

} // namespace lumaflux::media
