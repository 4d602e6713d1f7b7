#pragma once
// The program's command line:
//   lumaflux-radur [VIDEO] [COMMENTS] [--quit-after MS]
//   lumaflux-radur export COMMENTS OUT.json|OUT.csv
//   lumaflux-radur export COMMENTS OUT.ass [--size WxH] [--speed X]
//   lumaflux-radur snapshot VIDEO COMMENTS --at SECONDS [options] -o FRAME.png|FRAME.jpg
//   lumaflux-radur render VIDEO COMMENTS -o OUT.webm|OUT.mp4|OUT.mkv [options]
//   lumaflux-radur --help | --version
// "--" ends the options: every word after it is a file.
#include "render/comment_display.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace lumaflux {

// The picture an export to .ass places the comments on.
struct SubtitlePicture {
    QSize size{1920, 1080};
    double commentSpeed = 1.0; // the comments' speed factor, 0.5 to 2
    CommentDisplay display;    // opacity, area, cap and time offset, as the window's
};

struct CommandLine {
    enum class Mode { Player, Export, Snapshot, Render, Help, Version, Error };
    Mode mode = Mode::Player;
    QString videoPath;
    QString commentsPath;
    int quitAfterMs = -1;    // close the window after this long (automated checks)
    QString screenshotPath;  // grab the window to this PNG just before closing it
    QSize windowSize;        // start at this inner size instead of the configured one
    QStringList actions;     // view states to drive the window into (automated checks)
    bool frameStats = false; // print the window's frame timing when it closes
    bool noSettings = false; // start from the defaults, keep nothing for the next run
    QString sceneGraph;      // "auto", "software" or "hardware"; empty: auto
    QString exportInput;
    QString exportOutput;
    SubtitlePicture exportPicture; // with an .ass output
    QStringList snapshotArgs;      // the words after "snapshot"
    QStringList renderArgs;        // the words after "render"
    QString error;
    QString usage; // with an error: the usage of the form it was meant for
};

// Whether an export to this path writes subtitles (an .ass file), any case.
bool isSubtitleFileName(const QString& path);

// args without the program name.
CommandLine parseCommandLine(const QStringList& args);

QString helpText();

// Exit codes of the headless commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitIoError = 1; // an input could not be read (export: or the output written)
inline constexpr int kExitInvalidJson = 2;
inline constexpr int kExitCannotCreate = 3;  // render: the output file could not be created
inline constexpr int kExitWriteFailed = 4;   // render: writing stopped part-way (a full disk, ...)
inline constexpr int kExitEncoderFailed = 5; // render: an encoder is missing or failed
inline constexpr int kExitUsage = 64;
inline constexpr int kExitInterrupted = 130; // render: stopped by Ctrl+C or SIGTERM
inline constexpr int kExitStartFailed = 101; // the window or its configuration could not be made

} // namespace lumaflux
