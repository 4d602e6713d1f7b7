#pragma once
#include <QString>

namespace lumaflux {

// The headless export: import with the player's rules, write the export text
// to outputPath (JSON or CSV by its ending). Returns the process exit code and
// writes messages to standard error.
int runExportCommand(const QString& inputPath, const QString& outputPath);

} // namespace lumaflux
