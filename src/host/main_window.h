#pragma once
#include "app_config.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace lumaflux {

struct MainWindowResult {
    QQuickWindow* window = nullptr; // owned by the engine
    QString error;
};

// Loads the player's root view into a window with the configured settings.
MainWindowResult createMainWindow(QQmlApplicationEngine& engine, const AppConfig& config);

} // namespace lumaflux
