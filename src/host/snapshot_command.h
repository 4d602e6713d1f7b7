#pragma once
#include <QStringList>

namespace lumaflux {

// The headless snapshot: the composed frame (picture and comments) at a moment
// of a video, written as a PNG. args follow the word "snapshot". Returns the
// process exit code; messages go to standard error.
int runSnapshotCommand(const QStringList& args);

} // namespace lumaflux
