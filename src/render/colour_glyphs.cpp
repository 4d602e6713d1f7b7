#include "colour_glyphs.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace lumaflux {

namespace {

// A colour glyph ignores the pen: drawn in black and in white it comes out
// the same. (Asking Qt for its outline instead would spoil the emoji font's
// measuring and drawing for the rest of the program.)
bool rendersInOwnColours(const QFont& font, const QString& cluster)
{
    const QFontMetricsF metrics(font);
    const QSize size(int(std::ceil(metrics.horizontalAdvance(cluster))) + 4,
        int(std::ceil(metrics.ascent() + metrics.descent())) + 4);
    QImage drawn[2];
    for (int i = 0; i < 2; ++i) {
        drawn[i] = QImage(size, QImage::Format_ARGB32_Premultiplied);
        drawn[i].fill(Qt::transparent);
        QPainter painter(&drawn[i]);
        painter.setFont(font);
        painter.setPen(i == 0 ? Qt::black : Qt::white);
        painter.drawText(QPointF(2, 2 + metrics.ascent()), cluster);
    }
    bool inked = false;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(drawn[0].constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(drawn[1].constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (a[x] != b[x])
                return false;
            inked = inked || a[x] != 0;
        }
    }
    return inked;
}

bool isColourCluster(const QFont& font, const QString& cluster)
{
    // Kana, kanji and Latin letters are never emoji: only the candidates are drawn to find out.
    if (cluster.trimmed().isEmpty() || !mayHoldColourGlyphs(cluster))
        return false;
    static QHash<QString, bool> known; // interface thread only
    const QString key = font.key() + QChar(0) + cluster;
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    if (known.size() > 4096)
        known.clear();
    return *known.insert(key, rendersInOwnColours(font, cluster));
}

struct Cluster {
    QString text;
    double pen = 0;
    bool colour = false;
};

// Grapheme clusters with their pens: runs of ordinary text measured whole (so
// kerning stays), colour glyphs alone.
std::vector<Cluster> layOut(const QFont& font, const QString& text, double* width)
{
    const QFontMetricsF metrics(font);
    std::vector<Cluster> clusters;
    double runStart = 0; // pen where the current ordinary run began
    QString run;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0; finder.toNextBoundary() != -1;) {
        const qsizetype end = finder.position();
        Cluster c{text.mid(start, end - start)};
        c.colour = isColourCluster(font, c.text);
        if (c.colour) {
            runStart += metrics.horizontalAdvance(run);
            run.clear();
            c.pen = runStart;
            runStart += metrics.horizontalAdvance(c.text);
        } else {
            c.pen = runStart + metrics.horizontalAdvance(run);
            run += c.text;
        }
        clusters.push_back(c);
        start = end;
    }
    if (width)
        *width = runStart + metrics.horizontalAdvance(run);
    return clusters;
}

} // namespace

bool mayHoldColourGlyphs(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (ch.isSurrogate() || (u >= 0x2000 && u < 0x3000) || u == 0x3030 || u == 0x303d || u == 0x3297 || u == 0x3299
            || u == 0xfe0f || u == 0xa9 || u == 0xae)
            return true;
    }
    return false;
}

QRectF ColourGlyphs::bounds() const
{
    const QFontMetricsF metrics(font);
    QRectF box;
    for (const ColourGlyph& g : glyphs)
        box |= QRectF(g.origin.x(), g.origin.y() - metrics.ascent(), metrics.horizontalAdvance(g.text),
            metrics.ascent() + metrics.descent());
    return box;
}

ColourGlyphs findColourGlyphs(const QFont& font, const QString& text, QPointF origin)
{
    ColourGlyphs found{font, {}};
    if (!mayHoldColourGlyphs(text))
        return found;
    for (const Cluster& c : layOut(font, text, nullptr))
        if (c.colour)
            found.glyphs.push_back(ColourGlyph{c.text, origin + QPointF(c.pen, 0)});
    return found;
}

QPainterPath textPath(const QFont& font, const QString& text, QPointF origin)
{
    QPainterPath path;
    if (!mayHoldColourGlyphs(text)) {
        path.addText(origin, font, text);
        return path;
    }
    // Ordinary runs between colour glyphs, each from its own pen.
    const std::vector<Cluster> clusters = layOut(font, text, nullptr);
    for (size_t i = 0; i < clusters.size();) {
        if (clusters[i].colour) {
            ++i;
            continue;
        }
        QString run;
        const double pen = clusters[i].pen;
        for (; i < clusters.size() && !clusters[i].colour; ++i)
            run += clusters[i].text;
        path.addText(origin + QPointF(pen, 0), font, run);
    }
    return path;
}

double measureTextWidth(const QFont& font, const QString& text)
{
    if (!mayHoldColourGlyphs(text))
        return QFontMetricsF(font).horizontalAdvance(text);
    double width = 0;
    layOut(font, text, &width);
    return width;
}

std::vector<ClusterPen> clusterPens(const QFont& font, const QString& text)
{
    std::vector<ClusterPen> pens;
    for (const Cluster& c : layOut(font, text, nullptr))
        if (!c.text.trimmed().isEmpty())
            pens.push_back(ClusterPen{c.text, c.pen});
    return pens;
}

} // namespace lumaflux
