#pragma once
// Icon containers for installers: a Windows .ico and a macOS .icns, both
// holding PNG-compressed RGBA images.
#include <QByteArray>
#include <QImage>
#include <QList>

namespace lumaflux {

QByteArray pngBytes(const QImage& image);

// One icon group whose entries follow images' order; each image is square and
// at most 256 pixels wide.
QByteArray icoFile(const QList<QImage>& images);

struct IcnsEntry {
    QByteArray type; // four characters, such as "ic07" for 128 x 128
    QImage image;
};
QByteArray icnsFile(const QList<IcnsEntry>& entries);

} // namespace lumaflux
