// Writes the images drawn from a description:
//   make_images ASSETS_FOLDER ICONS_FOLDER
// tools/images/make-images.sh runs it and then shrinks the PNG files losslessly.
#include "app_icon.h"
#include "icon_files.h"
#include "icon_set.h"
#include "premium_badge.h"
#include "title_logo.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Replaces the file's old content. A short write counts as a failure, and the path goes to stderr
// so that the caller only has to pass on the result.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_images ASSETS_FOLDER ICONS_FOLDER\n");
        return 64;
    }
    // The platform plugin is chosen while the application object is constructed, so the variable
    // must be set before that. The offscreen one needs no display; a value the user has set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the logo's lettering

    using namespace lumaflux;
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    // Drawn before any file is written, so a missing typeface ends the run with both folders
    // untouched.
    const QImage logo = makeTitleLogo();
    if (logo.isNull()) {
        std::fprintf(stderr, "the DotGothic16 face is missing (Debian package fonts-dotgothic16)\n");
        return 1;
    }
    bool ok = writeFile(assets.filePath(QStringLiteral("premium.png")), pngBytes(makePremiumBadge()))
        && writeFile(assets.filePath(QStringLiteral("title.png")), pngBytes(logo));
    // Once ok is false, && skips both the drawing and the writing of everything that follows, so
    // the first failure is the only one reported.
    for (const int size : kIconSizes)
        ok = ok && writeFile(icons.filePath(QStringLiteral("%1x%1.png").arg(size)), pngBytes(makeAppIcon(size)));
    ok = ok && writeFile(icons.filePath(QStringLiteral("128x128@2x.png")), pngBytes(makeAppIcon(256)))
        && writeFile(icons.filePath(QStringLiteral("icon.ico")), makeAppIco())
        && writeFile(icons.filePath(QStringLiteral("icon.icns")), makeAppIcns());
    return ok ? 0 : 1;
}
