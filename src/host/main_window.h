#pragma once
#include "host/app_config.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace lumaflux {

struct MainWindowResult {
    QQuickWindow* window = nullptr; // owned by the engine
    QString error;
};

// Loads the player's root view into a window with the configured settings;
// session is what the views show and change.
MainWindowResult createMainWindow(QQmlApplicationEngine& engine, const AppConfig& config, QObject* session);

// QML errors that would stop Qt Quick's own dialogs from opening; empty when
// they can be made.
QString dialogImplementationErrors(QQmlEngine& engine);

// Qt's own texts (the buttons and labels of the file and colour dialogs) in
// Japanese, like the rest of the interface; false when the catalogue is missing.
bool installQtTranslations();

// The page text faces: 'Plus Jakarta Sans', then 'Noto Sans JP', then the
// system's sans-serif, and the controls' plain style that the theme dresses.
void applyPageLook();

} // namespace lumaflux
