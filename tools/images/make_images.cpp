// Writes the images drawn from a description into the given folder:
//   make_images ASSETS_FOLDER
#include "premium_badge.h"

#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images ASSETS_FOLDER\n");
        return 64;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString path = folder.filePath(QStringLiteral("premium.png"));
    if (!lumaflux::makePremiumBadge().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
