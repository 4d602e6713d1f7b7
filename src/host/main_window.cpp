#include "main_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickStyle>

namespace lumaflux {

void applyPageLook()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Noto Sans JP"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(font);
}

MainWindowResult createMainWindow(QQmlApplicationEngine& engine, const AppConfig& config, QObject* session)
{
    MainWindowResult result;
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
        result.error = warnings.isEmpty() ? QStringLiteral("the main view could not be created")
                                          : warnings.join(u'\n');
        return result;
    }

    Qt::WindowFlags flags = Qt::Window;
    if (!settings.decorations)
        flags |= Qt::FramelessWindowHint;
    if (settings.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    result.window->setFlags(flags);
    result.window->setObjectName(settings.label);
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
