#include "emoji/colour_emoji_face.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumaflux {

const QString& colourEmojiFace()
{
    static const QString face = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", "Twemoji"})
            if (installed.contains(QLatin1String(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    return face;
}

namespace {

quint16 bigEndian16(const QByteArray& table, qsizetype at)
{
    if (at < 0 || at + 2 > table.size())
        return 0;
    return quint16((uchar(table[at]) << 8) | uchar(table[at + 1]));
}

} // namespace

// A browser sizes a face by the advance in its "hmtx" table over its units per em.
double colourFaceScale(const QString& face)
{
    static QMutex mutex;
    static QHash<QString, double> known;
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(face); it != known.cend())
        return *it;
    double scale = 1;
    QFont probe;
    probe.setFamilies({face});
    probe.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(probe);
    const QString sample = QStringLiteral("\U0001F600");
    const QList<quint32> glyphs = raw.glyphIndexesForString(sample);
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray hmtx = raw.fontTable("hmtx");
    // From the "head" table: QRawFont gives a bitmap face's strike size instead.
    const int unitsPerEm = bigEndian16(raw.fontTable("head"), 18);
    if (glyphs.size() == 1 && glyphs.first() != 0 && unitsPerEm > 0 && hhea.size() >= 36) {
        const quint32 metrics = bigEndian16(hhea, 34); // numberOfHMetrics
        const quint32 entry = std::min(glyphs.first(), metrics > 0 ? metrics - 1 : 0);
        const double designAdvance = bigEndian16(hmtx, qsizetype(entry) * 4);
        const double qtAdvance = QFontMetricsF(probe).horizontalAdvance(sample);
        if (designAdvance > 0 && qtAdvance > 0)
            scale = std::clamp(designAdvance / unitsPerEm * 100 / qtAdvance, 0.5, 2.0);
    }
    return *known.insert(face, scale);
}

int colourFacePixelSize(const QString& face, int pixelSize)
{
    const double scale = colourFaceScale(face);
    if (pixelSize <= 0 || scale == 1)
        return pixelSize;
    static QMutex mutex;
    static QHash<QPair<QString, int>, int> known;
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind({face, pixelSize}); it != known.cend())
        return *it;
    const QString sample = QStringLiteral("\U0001F600");
    const auto advanceAt = [&](int size) {
        QFont probe;
        probe.setFamilies({face});
        probe.setPixelSize(size);
        return QFontMetricsF(probe).horizontalAdvance(sample);
    };
    // What a browser gives: the scale makes Qt's advance at 100 px the face's own.
    const double wanted = pixelSize * scale * advanceAt(100) / 100;
    const double scaled = pixelSize * scale;
    const int below = std::max(1, int(std::floor(scaled)));
    const int above = int(std::ceil(scaled));
    const int best = std::abs(advanceAt(above) - wanted) < std::abs(advanceAt(below) - wanted) ? above : below;
    return *known.insert({face, pixelSize}, best);
}

} // namespace lumaflux
