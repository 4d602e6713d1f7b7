#pragma once
// Rasterises a comment's look into sprites: a text's whole sprite, or one
// piece of a long text's sprite, made from the glyphs that reach into the
// piece alone. Qt fills a path in time that grows with the square of its
// width, so a long text is only ever outlined piece by piece.
#include "render/glyph_strip.h"
#include "render/sprite_cache.h"
#include "render/text_look.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

namespace lumaflux {

// A long text's sprite is cut into cells, counted from the text's origin (the
// left end of its baseline): the cells of row 0 hold a line of text of any
// usual size whole, further rows only what reaches far above or below it.
constexpr int kPieceWidth = 128;
constexpr int kPieceHeight = 512;
constexpr int kPieceTop = -384; // top of row 0

QRect pieceCell(QPoint piece);
// The pieces whose cells meet `area` (pixels from the text's origin), row by row.
std::vector<QPoint> piecesMeeting(const QRect& area);

// The widest pen a look outlines with.
double widestPen(const TextLook& look);
// How far a shadow reaches beyond what casts it: its offset and its blur (0 without one).
double shadowReach(const ShadowSpec& shadow);

// The glyphs that paint into a piece's cell: those whose outline, stroked with
// a pen `penWidth` wide (0: filled only), meets `area`.
struct PieceReach {
    QRectF area;
    double penWidth = 0;
};
PieceReach pieceReach(QPoint piece, const TextLook& look, SpriteKind kind);

// A text's whole sprite of the look.
Sprite buildSprite(const QString& text, const QFont& font, const TextLook& look, SpriteKind kind, int layer = 0);
// The GlowCover sprite of a look, with its dark part.
Sprite buildGlowShade(const QString& text, const QFont& font, const TextLook& look);
// The part of the strip's whole sprite within a piece's cell.
Sprite buildSpritePiece(const GlyphStrip& strip, const TextLook& look, SpriteKind kind, int layer, QPoint piece);

} // namespace lumaflux
