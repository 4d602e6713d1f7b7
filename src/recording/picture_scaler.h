#pragma once
// Composed pictures into a part of a 4:2:0 frame of another size, with BT.709
// colour. The scaler is made again only when the pictures' size or format, or
// the part they go into, changes.
#include <QImage>
#include <QRect>
#include <QSize>

struct AVFrame;
struct SwsContext;

namespace lumaflux::recording {

// The picture as both writers read it: premultiplied or plain ARGB32 and
// RGB32 stay as they are, anything else is converted.
QImage bgraPicture(const QImage& picture);

class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Scales `source` (see bgraPicture) into `part` of the frame, which has even
    // corners and sides. Premultiplied and plain ARGB read alike: the colour
    // channels are taken as they are, so a transparent pixel gives black.
    // False when no scaler can be made.
    bool scale(const QImage& source, AVFrame* frame, QRect part);

private:
    SwsContext* m_scaler = nullptr;
    QSize m_source;
    QImage::Format m_format = QImage::Format_Invalid;
    QSize m_part;
};

} // namespace lumaflux::recording
