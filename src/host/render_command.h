#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

#include "render/viewer_settings.h"

namespace lumaflux {

// The headless render: the whole video (or a span of it) with its comments drawn
// over it, as playback from the start would show them, encoded into a movie file
// with the video's sound. args follow the word "render". Returns the process exit
// code; progress and messages go to standard error.
int runRenderCommand(const QStringList& args);

struct RenderOptions {
    QString videoPath;
    QString commentsPath;
    QString outputPath;
    QSize size;              // the box the frame fits in; empty: the video's display size
    double fps = 0;          // 0: the video's frame rate
    double from = 0;         // seconds of the video
    double to = -1;          // -1: the video's end
    int crf = -1;            // -1: the container's default
    ViewerSettings settings; // the start values with the options applied
    QString error;           // set when the arguments are unusable
    bool ok() const { return error.isEmpty(); }
};

RenderOptions parseRenderArguments(const QStringList& args);

QString renderUsage();

// One progress report: "41% 123/300 frames, 57.2 fps, 1.91x real time, 0:03 left".
// total 0: the length is not known (no percent, no time left).
QString renderProgressText(qint64 done, qint64 total, double elapsedSeconds, double frameRate);

} // namespace lumaflux
