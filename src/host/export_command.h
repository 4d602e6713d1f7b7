#pragma once
#include "host/command_line.h"

#include <QString>
#include <QStringList>

namespace lumaflux {

class CommentStore;

// Reads and imports a comment file into store for a headless command. Returns
// 0, or the exit code after writing the reason to standard error.
int loadCommentFile(const QString& path, CommentStore& store);

// 0 when outputPath is none of the input files (under any name); otherwise
// kExitUsage after naming the file on standard error, leaving it as it is.
int refuseOutputOverInput(const QString& outputPath, const QStringList& inputPaths);

// The headless export: import with the player's rules, write the export text
// to outputPath (JSON, CSV or ASS subtitles by its ending; the subtitles for
// `picture`). Returns the process exit code and writes messages to standard
// error. Subtitles measure the comments' text: they need a QGuiApplication.
int runExportCommand(const QString& inputPath, const QString& outputPath, const SubtitlePicture& picture = {});

} // namespace lumaflux
