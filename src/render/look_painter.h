#pragma once
// Paints glyph outlines with a text look: each outline pass, then the fill,
// every one of them casting the look's shadow first. This is the exact (slow)
// way; sprites are made with it and then reused.
#include "render/colour_glyphs.h"
#include "render/text_look.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <vector>

namespace lumaflux {

enum class LookLayers {
    All,       // outlines, shadows and fill
    BelowFill, // everything except the final fill (its shadow included)
    FillOnly   // the fill alone, no shadow
};

QPen outlinePen(const QColor& color, double width);

// The separate drawing operations of a look, in order: each outline pass and
// then the fill, each preceded by its shadow when the look casts one.
struct LookOp {
    enum class Kind { StrokeShadow, Stroke, FillShadow, Fill } kind;
    QColor color;
    double width = 0;
};
std::vector<LookOp> lookOps(const TextLook& look);

// Paints one operation of lookOps(look). The fill also draws colour glyphs, when given.
void paintLookOp(QPainter& painter, const QPainterPath& glyphs, const TextLook& look, const LookOp& op,
    const QBrush* fill = nullptr, const ColourGlyphs* colour = nullptr);

// Paints at the painter's current transform, opacity and clip. fill replaces
// the look's fill colour when given (a gradient, for instance).
void paintTextLook(QPainter& painter, const QPainterPath& glyphs, const TextLook& look, const QBrush* fill = nullptr,
    LookLayers layers = LookLayers::All, const ColourGlyphs* colour = nullptr);

// Draws the shadow that painting `shape` (already in device pixels) would cast.
void paintShadow(QPainter& painter, const QPainterPath& deviceShape, const ShadowSpec& shadow);

} // namespace lumaflux
