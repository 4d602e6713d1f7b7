#pragma once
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
// to outputPath (JSON or CSV by its ending). Returns the process exit code and
// writes messages to standard error.
int runExportCommand(const QString& inputPath, const QString& outputPath);

} // namespace lumaflux
