#include "render/colour_glyphs.h"

#include "emoji/colour_emoji_face.h"
#include "emoji/text_default_emoji.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#ifdef LUMAFLUX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace lumaflux {

namespace {

// True for a face that keeps its glyphs as colour pictures (bitmaps or
// layered colour tables). Such a face must never be asked for glyph outlines:
// Qt's engine for it then measures and draws wrongly for the rest of the
// program, in every view that shares it.
bool isColourFace(const QRawFont& face)
{
    static QHash<QString, bool> known; // interface thread only
    const QString key = face.familyName() + QChar(0) + face.styleName();
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    const bool colour = !face.fontTable("CBDT").isEmpty() || !face.fontTable("COLR").isEmpty()
        || !face.fontTable("sbix").isEmpty() || !face.fontTable("SVG ").isEmpty();
    return *known.insert(key, colour);
}

// Text as Qt shapes it on one line: its glyph runs (positions from the line's
// top) and the line's ascent. Shaping asks no face for outlines.
struct Shaped {
    QList<QGlyphRun> runs;
    double ascent = 0;
    double advance = 0; // to where text would go on
};
Shaped shape(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    return Shaped{layout.glyphRuns(), line.ascent(), line.horizontalAdvance()};
}

// The comment's font with the colour face alone, for drawing and measuring
// emoji, at the size a browser draws them.
QFont colourFont(const QFont& font, const QString& face)
{
    QFont colour = font;
    colour.setFamilies({face});
    // Every character of a sequence from this face: the face has no glyph for
    // the selector U+FE0F, and were it taken from another face the shaper would
    // see "🏳️‍🌈" in pieces, a white flag and a rainbow.
    colour.setStyleStrategy(QFont::StyleStrategy(colour.styleStrategy() | QFont::NoFontMerging));
    if (font.pixelSize() > 0)
        colour.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * colourFaceScale(face)))));
    return colour;
}

// Marks that make a cluster an emoji whatever face the text asks for: the
// emoji presentation selector, the keycap, skin tones and flag letters.
bool isEmojiSequence(const QString& cluster)
{
    for (const char32_t u : cluster.toUcs4())
        if (u == 0xfe0f || u == 0x20e3 || (u >= 0x1f3fb && u <= 0x1f3ff) || (u >= 0x1f1e6 && u <= 0x1f1ff))
            return true;
    return false;
}

// One character that is shown as text unless asked for as emoji ("❤", not "❤️").
bool isTextDefaultCluster(const QString& cluster)
{
    QList<uint> chars = cluster.toUcs4();
    if (!chars.isEmpty() && chars.last() == 0xfe0e) // the text selector
        chars.removeLast();
    return chars.size() == 1 && isTextDefaultEmoji(char32_t(chars.first()));
}

// The face a text-default emoji is drawn from: the first face for the
// comment's families, in Japanese, that holds it and is not a colour face, as a
// browser picks it. Empty where there is none (the colour face then draws it).
QString textFaceOf(const QFont& font, const QString& cluster)
{
    if (!isTextDefaultCluster(cluster))
        return {};
#ifdef LUMAFLUX_HAVE_FONTCONFIG
    static QMutex mutex;
    static QHash<QString, QString> known;
    const char32_t u = char32_t(cluster.toUcs4().first());
    const QString key = font.families().join(u',') + QChar(0) + QString::number(u);
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    QString face;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern && wanted) {
        for (const QString& family : font.families())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddInteger(pattern, FC_WEIGHT, font.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcCharSetAddChar(wanted, FcChar32(u));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && face.isEmpty(); ++i) {
                FcPattern* candidate = sorted->fonts[i];
                FcBool colour = FcFalse;
                FcCharSet* chars = nullptr;
                FcChar8* family = nullptr;
                if (FcPatternGetBool(candidate, FC_COLOR, 0, &colour) == FcResultMatch && colour)
                    continue;
                if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch
                    || !FcCharSetHasChar(chars, FcChar32(u)))
                    continue;
                if (FcPatternGetString(candidate, FC_FAMILY, 0, &family) == FcResultMatch && family)
                    face = QString::fromUtf8(reinterpret_cast<const char*>(family));
            }
            FcFontSetDestroy(sorted);
        }
    }
    if (wanted)
        FcCharSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    return *known.insert(key, face);
#else
    Q_UNUSED(font);
    return {};
#endif
}

// The comment's font with one face alone.
QFont faceFont(const QFont& font, const QString& face)
{
    QFont single = font;
    single.setFamilies({face});
    return single;
}

// The colour face a cluster is drawn from, or an empty name when it has no
// colour glyph. A cluster Qt gives partly in colour (a hand in a text face
// with a colour skin tone) counts as colour and is drawn whole from that face.
QString colourFaceOf(const QFont& font, const QString& cluster)
{
    // Kana, kanji and Latin letters are never emoji: only the candidates are shaped.
    if (cluster.trimmed().isEmpty() || !mayHoldColourGlyphs(cluster) || isTextDefaultCluster(cluster))
        return {};
    static QHash<QString, QString> known; // interface thread only
    const QString key = font.key() + QChar(0) + cluster;
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    if (known.size() > 4096)
        known.clear();
    QString face;
    for (const QGlyphRun& run : shape(font, cluster).runs)
        if (isColourFace(run.rawFont())) {
            face = run.rawFont().familyName();
            break;
        }
    // A keycap or a selector the text face takes as plain characters: still an emoji.
    if (face.isEmpty() && isEmojiSequence(cluster) && !colourEmojiFace().isEmpty()) {
        for (const QGlyphRun& run : shape(colourFont(font, colourEmojiFace()), cluster).runs)
            if (isColourFace(run.rawFont()))
                face = run.rawFont().familyName();
    }
    return *known.insert(key, face);
}

// Each glyph of the text's outlines, placed from origin (the left end of the
// baseline), leaving out glyphs of colour faces; returns the text's advance.
double placeOutlines(std::vector<PlacedGlyph>& placed, const QFont& font, const QString& text, QPointF origin)
{
    const Shaped shaped = shape(font, text);
    const QPointF lineTop = origin - QPointF(0, shaped.ascent);
    for (const QGlyphRun& run : shaped.runs) {
        const QRawFont face = run.rawFont();
        if (isColourFace(face))
            continue;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            placed.push_back(PlacedGlyph{face, glyphs[i], lineTop + positions[i]});
    }
    return shaped.advance;
}

void addOutlines(QPainterPath& path, const QFont& font, const QString& text, QPointF origin)
{
    std::vector<PlacedGlyph> placed;
    placeOutlines(placed, font, text, origin);
    for (const PlacedGlyph& glyph : placed)
        path.addPath(glyph.face.pathForGlyph(glyph.index).translated(glyph.origin));
}

struct Cluster {
    QString text;
    double pen = 0;
    QString colourFace; // empty for ordinary text
    QString textFace;   // a text-default emoji: the text face it is drawn from
    bool colour() const { return !colourFace.isEmpty(); }
    bool alone() const { return colour() || !textFace.isEmpty(); } // measured and drawn by itself
};

// Grapheme clusters with their pens: runs of ordinary text measured whole (so
// kerning stays), colour glyphs alone. Without `everyPen` a run of ordinary
// clusters comes as one entry: measuring every cluster's pen measures the run
// up to it, which grows with the square of the run's length.
// `placeRun`, when given, takes every run with its pen, in place of measuring
// it, and gives back its advance.
using RunPlacer = std::function<double(const QString& run, double pen)>;
std::vector<Cluster> layOut(
    const QFont& font, const QString& text, double* width, bool everyPen = false, const RunPlacer& placeRun = {})
{
    const QFontMetricsF metrics(font);
    auto advanceOf = [&](const QString& run, double pen) {
        return placeRun ? placeRun(run, pen) : metrics.horizontalAdvance(run);
    };
    std::vector<Cluster> clusters;
    double runStart = 0; // pen where the current ordinary run began
    qsizetype runFrom = 0, runTo = 0;
    auto run = [&] { return text.mid(runFrom, runTo - runFrom); };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0; finder.toNextBoundary() != -1;) {
        const qsizetype end = finder.position();
        const QStringView view = QStringView(text).mid(start, end - start);
        Cluster c;
        // Kana, kanji and Latin letters are neither colour glyphs nor
        // text-default emoji: only the others are looked at closely.
        if (mayHoldColourGlyphs(view) || isTextDefaultEmoji(view.front().unicode())) {
            c.text = view.toString();
            c.colourFace = colourFaceOf(font, c.text);
            if (!c.colour())
                c.textFace = textFaceOf(font, c.text);
        }
        if (c.alone()) {
            if (runTo > runFrom) {
                if (!everyPen)
                    clusters.push_back(Cluster{run(), runStart});
                runStart += advanceOf(run(), runStart);
            }
            runFrom = runTo = end;
            c.pen = runStart;
            const QFont own = c.colour() ? colourFont(font, c.colourFace) : faceFont(font, c.textFace);
            runStart += clusterAdvance(own, c.text);
            clusters.push_back(c);
        } else {
            if (everyPen) {
                c.text = view.toString();
                c.pen = runTo > runFrom ? runStart + metrics.horizontalAdvance(run()) : runStart;
                clusters.push_back(c);
            }
            runTo = end;
        }
        start = end;
    }
    double end = runStart;
    if (runTo > runFrom) {
        if (!everyPen)
            clusters.push_back(Cluster{run(), runStart});
        end += advanceOf(run(), runStart);
    }
    if (width)
        *width = end;
    return clusters;
}

} // namespace

double clusterAdvance(const QFont& font, const QString& cluster)
{
    static QMutex mutex;
    static QHash<QString, double> known;
    const QString key = font.key() + QChar(0) + cluster;
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    if (known.size() > 4096)
        known.clear();
    return *known.insert(key, QFontMetricsF(font).horizontalAdvance(cluster));
}

bool mayHoldColourGlyphs(QStringView text)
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
        box |= QRectF(g.origin.x(), g.origin.y() - metrics.ascent(), clusterAdvance(font, g.text),
            metrics.ascent() + metrics.descent());
    return box;
}

ColourGlyphs findColourGlyphs(const QFont& font, const QString& text, QPointF origin)
{
    ColourGlyphs found{font, {}};
    if (!mayHoldColourGlyphs(text))
        return found;
    for (const Cluster& c : layOut(font, text, nullptr))
        if (c.colour()) {
            if (found.glyphs.empty())
                found.font = colourFont(font, c.colourFace);
            found.glyphs.push_back(ColourGlyph{c.text, origin + QPointF(c.pen, 0)});
        }
    return found;
}

QPainterPath textPath(const QFont& font, const QString& text, QPointF origin)
{
    QPainterPath path;
    // Filled by the non-zero rule: contours that overlap inside one glyph (common
    // in variable and hand-made fonts) stay solid instead of leaving holes.
    path.setFillRule(Qt::WindingFill);
    if (!mayHoldColourGlyphs(text)) {
        path.addText(origin, font, text);
        return path;
    }
    // Only through shaping: a symbol without a text glyph falls back to the colour
    // face, which must not be asked for outlines.
    // Ordinary runs between colour glyphs, each from its own pen.
    const std::vector<Cluster> clusters = layOut(font, text, nullptr);
    for (size_t i = 0; i < clusters.size();) {
        const Cluster& c = clusters[i];
        if (c.alone()) {
            if (!c.colour())
                addOutlines(path, faceFont(font, c.textFace), c.text, origin + QPointF(c.pen, 0));
            ++i;
            continue;
        }
        QString run;
        const double pen = c.pen;
        for (; i < clusters.size() && !clusters[i].alone(); ++i)
            run += clusters[i].text;
        addOutlines(path, font, run, origin + QPointF(pen, 0));
    }
    return path;
}

PlacedText placeText(const QFont& font, const QString& text, QPointF origin)
{
    PlacedText placed;
    placed.colour.font = font;
    if (!mayHoldColourGlyphs(text)) {
        placed.width = placeOutlines(placed.outlined, font, text, origin);
        return placed;
    }
    // As textPath and findColourGlyphs lay the text out, each run shaped once.
    const RunPlacer placeRun = [&](const QString& run, double pen) {
        return placeOutlines(placed.outlined, font, run, origin + QPointF(pen, 0));
    };
    for (const Cluster& c : layOut(font, text, &placed.width, false, placeRun)) {
        if (!c.alone())
            continue;
        const QPointF pen = origin + QPointF(c.pen, 0);
        if (!c.colour()) {
            placeOutlines(placed.outlined, faceFont(font, c.textFace), c.text, pen);
        } else {
            if (placed.colour.empty())
                placed.colour.font = colourFont(font, c.colourFace);
            placed.colour.glyphs.push_back(ColourGlyph{c.text, pen});
        }
    }
    return placed;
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
    for (const Cluster& c : layOut(font, text, nullptr, true))
        if (!c.text.trimmed().isEmpty())
            pens.push_back(ClusterPen{c.text, c.pen});
    return pens;
}

} // namespace lumaflux
