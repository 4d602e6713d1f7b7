#pragma once
// Characters that fonts give as colour pictures (emoji) rather than outlines.
// They have no glyph path, so outline passes leave them out and the fill pass
// draws them as they are, in their own colours. Qt also measures them too
// narrow inside longer text, so widths are taken piece by piece around them.
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <vector>

namespace lumaflux {

struct ColourGlyph {
    QString text;   // one grapheme cluster
    QPointF origin; // left end of its baseline
};

struct ColourGlyphs {
    QFont font;
    std::vector<ColourGlyph> glyphs;
    bool empty() const { return glyphs.empty(); }
    // Where they are drawn, in the same coordinates as their origins.
    QRectF bounds() const;
};

// False for text that cannot hold colour glyphs (no surrogate pairs, symbols
// or emoji presentation marks): the ordinary Qt measuring and layout apply.
bool mayHoldColourGlyphs(QStringView text);

// The colour glyphs of text laid out from origin.
ColourGlyphs findColourGlyphs(const QFont& font, const QString& text, QPointF origin);

// The advance of one grapheme cluster drawn by itself, remembered: a colour
// face gives it only by decoding the glyph's picture.
double clusterAdvance(const QFont& font, const QString& cluster);

// Width of the text with each colour glyph measured alone.
double measureTextWidth(const QFont& font, const QString& text);

// Outlines of the text's glyphs from origin, laid out with the same widths.
QPainterPath textPath(const QFont& font, const QString& text, QPointF origin);

// One glyph of a text's outlines: its face, its index there and its origin.
struct PlacedGlyph {
    QRawFont face;
    quint32 index = 0;
    QPointF origin;
};

// A text's outlined glyphs and its colour glyphs from origin, where textPath
// and findColourGlyphs put them, and its width as measureTextWidth gives it.
struct PlacedText {
    std::vector<PlacedGlyph> outlined;
    ColourGlyphs colour;
    double width = 0;
};
PlacedText placeText(const QFont& font, const QString& text, QPointF origin);

// Pen position of every non-blank grapheme cluster, with colour glyphs measured alone.
struct ClusterPen {
    QString text;
    double pen = 0;
};
std::vector<ClusterPen> clusterPens(const QFont& font, const QString& text);

} // namespace lumaflux
