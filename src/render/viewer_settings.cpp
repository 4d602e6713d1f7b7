/*
 * Converts settings between their names and enums, and settles the font family and speed factor
 * that drawing needs. Names that are not recognised fall back to a default instead of failing.
 */
#include "render/viewer_settings.h"

#include <cmath>

namespace lumaflux {

QString detectStandardCommentFont()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("'Hiragino Kaku Gothic ProN', 'ヒラギノ角ゴ ProN', 'Hiragino Sans', sans-serif");
#elif defined(Q_OS_WIN)
    return QStringLiteral("'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif");
#else
    return QStringLiteral("'Hiragino Kaku Gothic ProN', 'ヒラギノ角ゴ ProN', 'MS PGothic', 'ＭＳ Ｐゴシック', 'Noto "
                          "Sans JP', sans-serif");
#endif
}

double speedFactorFrom(double commentSpeed)
{
    // NaN is tested separately because it equals nothing, not even itself. Other values pass
    // through without being limited to a range.
    return (std::isnan(commentSpeed) || commentSpeed == 0) ? 1.0 : commentSpeed;
}

FontMode fontModeFromName(QStringView name)
{
    return name == u"file" ? FontMode::File : FontMode::Preset;
}

QString fontModeName(FontMode mode)
{
    return mode == FontMode::File ? QStringLiteral("file") : QStringLiteral("preset");
}

// Gives the same names that outlineStyleFromName reads, so a style survives being written and read
// back.
QString outlineStyleName(OutlineStyle style)
{
    switch (style) {
    case OutlineStyle::Glow: return QStringLiteral("glow");
    case OutlineStyle::Double: return QStringLiteral("double");
    case OutlineStyle::Shadow: return QStringLiteral("shadow");
    case OutlineStyle::Normal: break;
    }
    return QStringLiteral("normal");
}

QString commentFontFamily(const ViewerSettings& settings)
{
    // In file mode without a loaded font this falls through to the preset choice, so text still
    // has a family to be drawn in.
    if (settings.fontMode == FontMode::File && !settings.customFontFamily.isEmpty())
        return settings.customFontFamily;
    if (settings.font == u"auto")
        return detectStandardCommentFont();
    return settings.font;
}

} // namespace lumaflux
