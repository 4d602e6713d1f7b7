#include "host/app_resources.h"

#include <QFontDatabase>

namespace lumaflux {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {32, 16, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/lumaflux/icons/%1x%1.png").arg(size), QSize(size, size));
    return icon;
}

QStringList loadBundledFonts()
{
    QStringList families;
    for (const char* weight : {"400", "600", "700"}) {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/lumaflux/fonts/PlusJakartaSans-Latin-%1.woff").arg(QLatin1StringView(weight)));
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

} // namespace lumaflux
