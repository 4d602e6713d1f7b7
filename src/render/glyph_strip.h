#pragma once
// A long text's glyphs laid out once, so that any part of it can be outlined
// without the rest: drawing a stretch costs what the stretch holds, whatever
// the text's length. The text is shaped in chunks of a few hundred code units
// (Qt's layout of one line slows down with the square of its length); a chunk
// ends after a space where one is near, else between grapheme clusters.
#include "render/colour_glyphs.h"

#include <QFont>
#include <QHash>
#include <QMutex>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace lumaflux {

class GlyphStrip {
public:
    // Lays out `text`; the chunks of `earlier` (a strip in the same font) that
    // the two texts share from their start are taken over as they are.
    GlyphStrip(const QFont& font, const QString& text, const GlyphStrip* earlier = nullptr);

    const QFont& font() const { return m_font; }
    const QString& text() const { return m_text; }
    // Where the glyph outlines and the colour glyphs lie, from the text's origin (0, 0).
    QRectF bounds() const { return m_bounds; }
    bool hasColourGlyphs() const { return !m_colour.empty(); }
    size_t glyphCount() const { return m_glyphs.size(); }
    // The pen position after the last character, as measureTextWidth sums it chunk by chunk.
    double advance() const { return m_chunks.empty() ? 0 : m_chunks.back().penEnd; }

    // The glyphs whose outline, stroked with a pen `penWidth` wide (0: filled
    // only), meets `area`: their outlines, filled by the non-zero rule, and
    // colour glyphs. A part of the text is drawn from these alone.
    QPainterPath pathWithin(const QRectF& area, double penWidth) const;
    ColourGlyphs colourWithin(const QRectF& area) const;
    // A hash of the same glyphs and their places: parts that hash alike look alike.
    size_t hashWithin(const QRectF& area, double penWidth) const;

private:
    struct Glyph {
        double x = 0; // origin
        double y = 0;
        quint32 index = 0;
        int face = 0;
    };
    struct Chunk {
        qsizetype textStart = 0;
        qsizetype textEnd = 0;
        size_t glyphEnd = 0; // m_glyphs and m_colour.glyphs up to these belong to this chunk and those before
        size_t colourEnd = 0;
        double penEnd = 0;
        QRectF box; // outline boxes and colour glyphs
    };
    struct Shape {
        QRectF fill;
        std::vector<std::pair<double, QRectF>> strokes; // box of the stroke by pen width
        QPainterPath outline;                           // kept for the first kKeptOutlines glyphs of a strip
    };

    void layOutChunk(qsizetype start, qsizetype end, double pen);
    int faceIndex(const QRawFont& face);
    QRectF strokeBox(const Glyph& glyph, double penWidth) const;
    QPainterPath outline(const Glyph& glyph) const;
    template <typename Visit>
    void forEachWithin(const QRectF& area, double penWidth, Visit&& visit) const;

    QFont m_font;
    QString m_text;
    std::vector<QRawFont> m_faces;
    std::vector<size_t> m_faceHashes;
    std::vector<Glyph> m_glyphs;
    ColourGlyphs m_colour;
    std::vector<QRectF> m_colourBoxes;
    std::vector<Chunk> m_chunks;
    QRectF m_bounds;
    mutable QMutex m_shapesMutex;
    mutable QHash<quint64, Shape> m_shapes; // by face and glyph index
    size_t m_keptOutlines = 0;
};

// The strip of a text in a font. The strips of the last few texts drawn are
// kept; a text that begins like one of them (a typewriter's growing text)
// takes over the chunks they share.
std::shared_ptr<const GlyphStrip> glyphStrip(const QFont& font, const QString& text);

} // namespace lumaflux
