#pragma once
// How a comment is painted: its outline passes, its shadow and its fill
// colour, settled from the outline style (and the neon effect's glow).
#include <QColor>
#include <QStringView>

namespace lumaflux {

enum class OutlineStyle { Normal, Glow, Double, Shadow };

// The setting's value; anything unknown draws the plain black outline.
OutlineStyle outlineStyleFromName(QStringView name);

struct ShadowSpec {
    QColor color = Qt::transparent;
    double blur = 0; // Gaussian with sigma = blur / 2, in surface pixels
    double offsetX = 0;
    double offsetY = 0;
    bool active() const { return color.alpha() > 0 && (blur > 0 || offsetX != 0 || offsetY != 0); }
    friend bool operator==(const ShadowSpec&, const ShadowSpec&) = default;
};

struct TextLook {
    QColor outlineColor = Qt::black;
    double outlineWidth = 1;
    bool secondOutline = false; // "double": black outline of secondOutlineWidth over the white one
    double secondOutlineWidth = 0;
    ShadowSpec shadow;
    QColor fillColor = Qt::white;
    friend bool operator==(const TextLook&, const TextLook&) = default;
};

TextLook resolveTextLook(OutlineStyle style, const QColor& commentColor, int strokeW, double scaleRatio);

} // namespace lumaflux
