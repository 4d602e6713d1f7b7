#include "viewer_settings.h"

namespace lumaflux {

QString detectStandardCommentFont()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("'Hiragino Kaku Gothic ProN', 'ヒラギノ角ゴ ProN', 'Hiragino Sans', sans-serif");
#elif defined(Q_OS_WIN)
    return QStringLiteral("'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif");
#else
    return QStringLiteral("'Hiragino Kaku Gothic ProN', 'ヒラギノ角ゴ ProN', 'MS PGothic', 'ＭＳ Ｐゴシック', 'Noto Sans JP', sans-serif");
#endif
}

QString commentFontFamily(const ViewerSettings& settings)
{
    if (settings.fontMode == u"file" && !settings.customFontFamily.isEmpty())
        return settings.customFontFamily;
    if (settings.font == u"auto")
        return detectStandardCommentFont();
    return settings.font;
}

} // namespace lumaflux
