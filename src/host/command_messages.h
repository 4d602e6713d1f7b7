#pragma once
// What the headless commands say on standard error: their own message first,
// then what FFmpeg reported on the way (which explains it), each line once.
#include <QString>
#include <QStringList>

namespace lumaflux {

// One message; the file names in it keep their own bytes. The FFmpeg reports
// held so far follow it.
void printError(const QString& message);

// From now on FFmpeg's errors are held back instead of written as they come,
// where they would stand before the message they explain (or in the middle of
// the progress line).
void holdFfmpegReports();

// The held reports, one a line ("mov,mp4,m4a,3gp,3g2,mj2: moov atom not
// found"), cleared. A report that comes again is kept once; past a few dozen,
// one more line says how many were left out.
QStringList takeFfmpegReports();

// Writes the held reports that no message has taken yet (at the command's end).
void printFfmpegReports();

} // namespace lumaflux
