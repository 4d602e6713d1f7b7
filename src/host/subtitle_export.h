#pragma once
#include "host/command_line.h"

#include <QString>

namespace lumaflux {

// The export to an ASS subtitle script: the comments of inputPath placed on
// the picture as the player places them, written to outputPath under a
// temporary name and renamed into place. An outputPath that is the comment
// file (under any name) is refused. Returns the process exit code; messages go
// to standard error. Needs a QGuiApplication (the comments are measured).
int runSubtitleExport(const QString& inputPath, const QString& outputPath, const SubtitlePicture& picture);

} // namespace lumaflux
