/*
 * Encodes images as PNG and packs the results into two icon container formats, building each file
 * in memory by appending fields of fixed width and byte order. Both containers take their payloads
 * from pngBytes, so every image inside them carries the same sRGB marker. The .ico writer needs
 * all the PNG sizes before it can write its directory, while the .icns writer puts each length
 * directly before its data and can go entry by entry.
 */
#include "icon_files.h"

#include <QBuffer>
#include <QtEndian>

namespace lumaflux {

namespace {

void appendLe16(QByteArray& out, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray& out, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
}

void appendBe32(QByteArray& out, quint32 v)
{
    char bytes[4];
    qToBigEndian(v, bytes);
    out.append(bytes, 4);
}

// The CRC-32 that PNG chunks carry (ISO 3309).
quint32 crc32(const QByteArray& data)
{
    // The sum starts as all ones and is inverted at the end. In the inner loop 0u - (crc & 1u) is
    // a mask, all ones when the low bit is set and zero otherwise, so the polynomial is mixed in
    // without a branch.
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG", 0); // the smallest file
    // The standard sRGB marker (rendering intent: perceptual), right after
    // the 8-byte signature and the 25-byte header chunk.
    QByteArray chunk("sRGB");
    chunk.append(char(0));
    QByteArray marker;
    // The length counts the single data byte only, but the checksum covers the chunk's name and
    // data together.
    appendBe32(marker, 1);
    marker += chunk;
    appendBe32(marker, crc32(chunk));
    return bytes.insert(8 + 25, marker);
}

QByteArray icoFile(const QList<QImage>& images)
{
    constexpr int kHeader = 6;
    constexpr int kDirEntry = 16;
    QList<QByteArray> pngs;
    for (const QImage& image : images)
        pngs << pngBytes(image);

    QByteArray out;
    appendLe16(out, 0); // reserved
    appendLe16(out, 1); // an icon, not a cursor
    appendLe16(out, quint16(images.size()));
    // The first PNG starts right after the directory: with six images that is 6 + 16 * 6 = 102.
    // Each later offset adds the size of the PNG before it, so the data must be appended in the
    // same order as the entries.
    quint32 offset = kHeader + kDirEntry * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        out.append(char(side >= 256 ? 0 : side)); // 0 stands for 256
        out.append(char(side >= 256 ? 0 : side));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        appendLe16(out, 1);  // colour planes
        appendLe16(out, 32); // bits per pixel
        appendLe32(out, quint32(pngs[i].size()));
        appendLe32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out += png;
    return out;
}

QByteArray icnsFile(const QList<IcnsEntry>& entries)
{
    QByteArray body;
    for (const IcnsEntry& entry : entries) {
        const QByteArray png = pngBytes(entry.image);
        body += entry.type.left(4);
        // The length includes the entry's own 8 bytes of type and length, as the file's total
        // below does.
        appendBe32(body, quint32(png.size() + 8));
        body += png;
    }
    QByteArray out("icns");
    appendBe32(out, quint32(body.size() + 8));
    return out + body;
}

} // namespace lumaflux
