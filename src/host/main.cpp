// Start-up order: the command line; the configuration, built on a worker thread
// with an 8 MiB stack while this thread waits; then the window and its event
// loop until the window closes.
#include "comments/download_saver.h"
#include "comments/local_path.h"
#include "host/app_config.h"
#include "host/app_resources.h"
#include "host/command_line.h"
#include "host/command_messages.h"
#include "host/dpi_awareness.h"
#include "host/export_command.h"
#include "host/frame_stats.h"
#include "host/main_window.h"
#include "host/render_command.h"
#include "host/scene_graph_choice.h"
#include "host/snapshot_command.h"
#include "player/keyboard_router.h"
#include "player/player_session.h"
#include "player/settings_memory.h"
#include "render/emoji_fallback.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_UiPlugin)

using namespace lumaflux;

static int fatal(const QString& message)
{
    printError(message);
    return kExitStartFailed;
}

// Without a login session there is no XDG_RUNTIME_DIR. Qt then takes
// /tmp/runtime-USER by itself but says so on every start; a command that opens
// no window sets the same folder up quietly.
static void useRuntimeFolderWithoutSession()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// The words as texts that give back their bytes: a file name need not be
// valid UTF-8.
static QStringList argumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << pathFromNative(argv[i]);
    return args;
}

// The dialogs that --action opens, for looking at them.
static const char* dialogForAction(const QString& action)
{
    if (action == u"video-dialog")
        return "videoDialog";
    if (action == u"comments-dialog")
        return "jsonFileInput";
    if (action == u"font-dialog")
        return "fontDialog";
    if (action == u"color-dialog")
        return "colorDialog";
    return nullptr;
}

int main(int argc, char* argv[])
{
    const CommandLine commandLine = parseCommandLine(argumentsOf(argc, argv));
    switch (commandLine.mode) {
    case CommandLine::Mode::Help: std::fputs(helpText().toLocal8Bit().constData(), stdout); return kExitOk;
    case CommandLine::Mode::Version: std::puts("lumaflux-radur " LUMAFLUX_VERSION); return kExitOk;
    case CommandLine::Mode::Error:
        printError(commandLine.error + u'\n' + commandLine.usage
            + QStringLiteral("\n\"lumaflux-radur --help\" lists every form and option."));
        return kExitUsage;
    case CommandLine::Mode::Export:
        if (!isSubtitleFileName(commandLine.exportOutput)) {
            QCoreApplication app(argc, argv);
            return runExportCommand(commandLine.exportInput, commandLine.exportOutput);
        }
        [[fallthrough]]; // subtitles measure the comments as the window draws them
    case CommandLine::Mode::Snapshot:
    case CommandLine::Mode::Render: {
        // Fonts and painting, no window: no display is needed, whatever the machine
        // has. Always offscreen: a platform named in QT_QPA_PLATFORM that cannot
        // start here (xcb without a display, wayland without a compositor) would
        // abort the program.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        useRuntimeFolderWithoutSession();
        QGuiApplication app(argc, argv);
        preferColourEmojiFallback(); // emoji drawn as in the window
        holdFfmpegReports();
        const int status = commandLine.mode == CommandLine::Mode::Render ? runRenderCommand(commandLine.renderArgs)
            : commandLine.mode == CommandLine::Mode::Snapshot
            ? runSnapshotCommand(commandLine.snapshotArgs)
            : runExportCommand(commandLine.exportInput, commandLine.exportOutput, commandLine.exportPicture);
        printFfmpegReports();
        return status;
    }
    case CommandLine::Mode::Player: break;
    }

    ConfigResult configured;
    const int threadError = runOnLargeStackThread([&configured] { configured = buildConfiguration(); });
    if (threadError != 0) {
        return fatal(QStringLiteral("unable to create thread with 8MiB stack: %1 (os error %2)")
                         .arg(QString::fromLocal8Bit(std::strerror(threadError)))
                         .arg(threadError));
    }
    if (!configured.config)
        return fatal(
            QStringLiteral("error: the generated configuration failed during its creation: %1").arg(configured.error));
    const AppConfig& config = *configured.config;

    declareDpiAwareness(); // before the first window
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(config.productName);
    QGuiApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(config.version.major).arg(config.version.minor).arg(config.version.patch));
    QGuiApplication::setOrganizationDomain(config.identifier);
    QGuiApplication::setDesktopFileName(config.identifier);
    QGuiApplication::setWindowIcon(applicationIcon());

    // Before the first window: the scene graph cannot change afterwards.
    const QString sceneGraph = applySceneGraphChoice(parseSceneGraphRequest(commandLine.sceneGraph));
    applyPageLook();
    installQtTranslations();
    PlayerSession session;
    // The settings, filters and files of the last run, unless asked to start afresh.
    const bool remember = !commandLine.noSettings && qEnvironmentVariableIsEmpty("LUMAFLUX_NO_SETTINGS");
    SettingsMemory memory;
    RecalledFiles files{commandLine.videoPath, commandLine.commentsPath};
    if (remember) {
        const RecalledFiles last = memory.restore(*session.settings(), *session.filters(), *session.display());
        // Files named on the command line win; the last ones open when they are still there.
        if (files.videoPath.isEmpty() && files.commentsPath.isEmpty()) {
            files.videoPath = QFileInfo::exists(last.videoPath) ? last.videoPath : QString();
            files.commentsPath = QFileInfo::exists(last.commentsPath) ? last.commentsPath : QString();
        }
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &session, [&memory, &session] {
            memory.save(*session.settings(), *session.filters(), *session.display(),
                {session.videoPath(), session.commentPath()});
        });
    }
    // Named on the command line: a comment file that cannot be read says so.
    if (!files.commentsPath.isEmpty())
        session.importNamedCommentFile(absoluteLocalPath(files.commentsPath));
    if (!files.videoPath.isEmpty())
        session.openVideoFile(absoluteLocalPath(files.videoPath));

    AppConfig windowConfig = config;
    if (commandLine.windowSize.isValid())
        windowConfig.window.innerSize = commandLine.windowSize;

    QQmlApplicationEngine engine;
    const MainWindowResult window = createMainWindow(engine, windowConfig, &session);
    if (!window.window)
        return fatal(QStringLiteral("error while running the application: %1").arg(window.error));

    KeyboardRouter keys(*window.window, *session.stage());

    for (const QString& action : commandLine.actions) {
        if (action == u"close-title")
            session.closeTitleModal();
        else if (action == u"fullscreen")
            session.stage()->fullscreenButtonClicked(false);
        else if (action == u"pointer-on-stage") {
            session.stage()->setPointerOverStage(true);
            session.stage()->pointerMoved(QPointF(1, 1));
        } else if (action == u"play") {
            session.stage()->togglePlay();
        } else if (action == u"speech-on") {
            session.settings()->setSpeechOn(true);
        } else if (action == u"record") {
            // Like a click once the window shows the video (at once without one).
            auto startTake = [&session] { session.recorder()->recButtonClicked(); };
            if (commandLine.videoPath.isEmpty())
                startTake();
            else
                QObject::connect(&session.videoPlayer(), &VideoPlayer::loadedMetadata, &session, startTake,
                    Qt::SingleShotConnection);
        } else if (const char* dialog = dialogForAction(action)) {
            if (QObject* found = window.window->findChild<QObject*>(QString::fromLatin1(dialog)))
                QMetaObject::invokeMethod(found, "open");
        }
    }
    FrameStats frameStats;
    if (commandLine.frameStats)
        frameStats.watch(window.window);
    QObject::connect(window.window, &QWindow::visibleChanged, [&](bool visible) {
        if (!visible && commandLine.frameStats)
            std::fputs(
                (sceneGraph + u'\n' + frameStats.report(session.renderer().framesDrawn())).toLocal8Bit().constData(),
                stdout);
    });

    if (commandLine.quitAfterMs >= 0) {
        QQuickWindow* quickWindow = window.window;
        const QString screenshot = commandLine.screenshotPath;
        QTimer::singleShot(commandLine.quitAfterMs, quickWindow, [quickWindow, screenshot] {
            if (!screenshot.isEmpty()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!quickWindow->grabWindow().save(&buffer, "PNG") || !writeFileAtomically(screenshot, png).ok)
                    printError(QStringLiteral("cannot write %1").arg(screenshot));
            }
            quickWindow->close();
        });
    }

    return app.exec();
}
