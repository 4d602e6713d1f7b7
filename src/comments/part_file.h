#pragma once
// Every file the program writes (an export, a recording, a rendered movie) is
// written under a temporary name and renamed into place when complete, so
// that its name never shows a half-written file. The temporary file is hidden
// beside its target, ".NAME.PID-RANDOM.part", so that the rename cannot fail
// half-way and a later run can tell the leftovers of ended processes.
#include <QString>

#include <functional>

namespace lumaflux {

struct PartFile {
    QString path;   // empty when it could not be made
    QString target; // where it goes: a symbolic link is followed to the file it names
    int fd = -1;    // open for writing
};

// Creates the part file for target, exclusively, with the permissions of the
// file it replaces (or those a new file gets under the umask). `naming` is told
// each name before the file exists, for a signal handler that must remove it.
PartFile createPartFile(
    const QString& target, QString& error, const std::function<void(const QString& path)>& naming = {});

// Flushes a written part file (its descriptor closed) to the disk and renames
// it onto its target. With keepExisting the target must not exist (it is then
// left alone and false returned). The part file is removed on failure.
bool commitPartFile(const PartFile& part, QString& error, bool keepExisting = false);

// The pattern of part file names for a target name: capture 1 is the process id.
QString partFileNamePattern(const QString& targetName);

} // namespace lumaflux
