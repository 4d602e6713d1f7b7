#pragma once
// The application's identity and window settings, fixed at build time and
// assembled at start-up on a worker thread with an 8 MiB stack.
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace lumaflux {

struct SemanticVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// "MAJOR.MINOR.PATCH" with no leading zeros, or nothing.
std::optional<SemanticVersion> parseSemanticVersion(const QString& text);

struct WindowSettings {
    QString label = QStringLiteral("main");
    QString title = QStringLiteral("lumaflux-radur");
    QSize innerSize{1280, 720}; // logical pixels; the system places the window
    bool resizable = true;
    bool maximized = false;
    bool fullScreen = false;
    bool decorations = true;
    bool alwaysOnTop = false;
    bool visible = true;
};

struct AppConfig {
    QString productName;
    SemanticVersion version;
    QString identifier;
    WindowSettings window;
};

struct BuildInfo {
    QString productName = QStringLiteral("lumaflux-radur");
    QString versionText = QStringLiteral(LUMAFLUX_VERSION);
    QString identifier = QStringLiteral(LUMAFLUX_APP_ID);
};

// Builds the configuration; an error text when the build info is unusable.
struct ConfigResult {
    std::optional<AppConfig> config;
    QString error;
};
ConfigResult buildConfiguration(const BuildInfo& info = BuildInfo());

inline constexpr size_t kConfigThreadStackBytes = 8 * 1024 * 1024;

// Runs job on a new thread with an 8 MiB stack and waits for it. Returns the
// system's error code when the thread cannot be created, else 0.
int runOnLargeStackThread(const std::function<void()>& job);

} // namespace lumaflux
