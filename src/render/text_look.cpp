/*
 * Turns an outline style into the outline, shadow and fill values a comment is painted with.
 * Fields a style leaves alone keep their TextLook defaults, so the normal style is a black outline
 * without a shadow.
 */
#include "render/text_look.h"

#include "render/frame_geometry.h"

namespace lumaflux {

OutlineStyle outlineStyleFromName(QStringView name)
{
    if (name == u"glow")
        return OutlineStyle::Glow;
    if (name == u"double")
        return OutlineStyle::Double;
    if (name == u"shadow")
        return OutlineStyle::Shadow;
    return OutlineStyle::Normal;
}

TextLook resolveTextLook(OutlineStyle style, const QColor& commentColor, int strokeW, double scaleRatio)
{
    TextLook look;
    look.fillColor = commentColor;
    look.outlineWidth = strokeW;
    switch (style) {
    case OutlineStyle::Glow:
        // The offsets stay 0, so the blurred copy in the comment's own colour spreads evenly
        // around the text.
        look.shadow.color = commentColor;
        look.shadow.blur = near(12 * scaleRatio);
        break;
    case OutlineStyle::Double:
        // White, wider outline first; the black one of the normal width goes over it.
        look.outlineColor = Qt::white;
        // Only the added width stays visible as white, because the black pass covers the rest.
        look.outlineWidth = strokeW + near(2 * scaleRatio);
        look.secondOutline = true;
        look.secondOutlineWidth = strokeW;
        break;
    case OutlineStyle::Shadow:
        // Black at 80% opacity, an alpha of 204.
        look.shadow.color = QColor(0, 0, 0, qRound(0.8 * 255));
        look.shadow.offsetX = near(4 * scaleRatio);
        look.shadow.offsetY = near(4 * scaleRatio);
        look.shadow.blur = near(4 * scaleRatio);
        break;
    case OutlineStyle::Normal: break;
    }
    return look;
}

} // namespace lumaflux
