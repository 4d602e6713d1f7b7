#include "host/main_window.h"

#include "host/app_resources.h"
#include "host/dialog_looks.h"
#include "player/logo_image.h"
#include "render/emoji_fallback.h"
#include "ui/soft_looks.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTranslator>

namespace lumaflux {

void applyPageLook()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    preferColourEmojiFallback();
    loadBundledFonts(); // the same Latin face on every machine
    QFont font = QGuiApplication::font();
    // Latin from the bundled face, Japanese from Noto Sans CJK JP, then the
    // system's sans-serif. Only installed faces: with a missing one in the
    // list, Qt Quick draws fallback characters (kaomoji such as "(´・ω・`)")
    // with glyphs of the wrong face.
    font.setFamilies(
        {QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(font);
}

// Qt Quick's own file and colour dialogs are made on first use, from QML files
// that import further modules. A module missing there would end the program
// when a dialog opens (Qt 6.4 dereferences the failed dialog), so their
// compilation is tried before the window is made.
QString dialogImplementationErrors(QQmlEngine& engine)
{
    QStringList lines;
    QQmlComponent module(&engine); // loads the module, and with it the files named below
    module.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Dialogs.quickimpl\nQtObject {}\n"),
        QUrl(QStringLiteral("qrc:/lumaflux/dialog-probe.qml")));
    for (const QQmlError& error : module.errors())
        lines << error.toString();
    for (const char* name : {"FileDialog", "FolderDialog", "ColorDialog", "MessageDialog"}) {
        // The same address Qt Quick makes the dialog from, so that the
        // engine's file selector picks the same style's variant.
        const QUrl url(
            QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/%1.qml").arg(QLatin1StringView(name)));
        QQmlComponent probe(&engine, url, QQmlComponent::PreferSynchronous);
        for (const QQmlError& error : probe.errors())
            lines << error.toString();
    }
    return lines.join(u'\n');
}

bool installQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

MainWindowResult createMainWindow(QQmlApplicationEngine& engine, const AppConfig& config, QObject* session)
{
    MainWindowResult result;
    // Where the program's own modules live (a default import path only from Qt 6.5 on).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (const QString missing = dialogImplementationErrors(engine); !missing.isEmpty()) {
        result.error = QStringLiteral("the file and colour dialogs cannot be made (a Qt Quick module is "
                                      "missing; reinstall with tools/install-deps.sh):\n")
            + missing;
        return result;
    }
    if (!engine.imageProvider(QStringLiteral("logo")))
        engine.addImageProvider(QStringLiteral("logo"), new LogoImageProvider); // owned by the engine
    if (!engine.imageProvider(QStringLiteral("looks")))
        engine.addImageProvider(QStringLiteral("looks"), new SoftLooksProvider);
    QStringList warnings;
    const auto connection = QObject::connect(&engine, &QQmlEngine::warnings, [&warnings](const QList<QQmlError>& list) {
        for (const QQmlError& error : list)
            warnings << error.toString();
    });

    const WindowSettings& settings = config.window;
    engine.setInitialProperties({
        {QStringLiteral("title"), settings.title},
        {QStringLiteral("width"), settings.innerSize.width()},
        {QStringLiteral("height"), settings.innerSize.height()},
        {QStringLiteral("visible"), false}, // shown below, once its flags are set
        {QStringLiteral("session"), QVariant::fromValue(session)},
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumaflux/Player/Main.qml")));
    QObject::disconnect(connection);

    const auto roots = engine.rootObjects();
    result.window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!result.window) {
        result.error = warnings.isEmpty() ? QStringLiteral("the main view could not be created") : warnings.join(u'\n');
        return result;
    }

    Qt::WindowFlags flags = Qt::Window;
    if (!settings.decorations)
        flags |= Qt::FramelessWindowHint;
    if (settings.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    result.window->setFlags(flags);
    new DialogLooks(result.window); // owned by the window
    result.window->setObjectName(settings.label);
    result.window->setIcon(applicationIcon());
    if (!settings.resizable) {
        result.window->setMinimumSize(settings.innerSize);
        result.window->setMaximumSize(settings.innerSize);
    }
    if (settings.visible) {
        if (settings.fullScreen)
            result.window->showFullScreen();
        else if (settings.maximized)
            result.window->showMaximized();
        else
            result.window->showNormal();
    }
    return result;
}

} // namespace lumaflux
