#pragma once
// What may happen to the file a command writes: the export, the snapshot and the
// render replace their output as a whole, so they must never replace one of
// their own inputs, nor a file its owner has protected from the user.
#include <QString>

namespace lumaflux {

// True when a and b name one file: the same device and inode when both exist
// (another spelling, a hard link, a symbolic link), otherwise the same
// canonical folder and file name.
bool isSameFile(const QString& a, const QString& b);

// Why the file at path may not be replaced, or an empty text when it may: an
// existing file the user may not write stays as it is.
QString replaceRefusal(const QString& path);

} // namespace lumaflux
