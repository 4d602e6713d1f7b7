/*
 * Matches the names in a folder against the part file pattern, takes the process number out of
 * each match and deletes the file only when that process is known to be gone.
 */
#include "recording/abandoned_parts.h"

#include "comments/part_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace lumaflux::recording {

namespace {

bool processGone(qint64 pid)
{
#ifdef Q_OS_UNIX
    // Signal 0 only tests for the process. Another user's process fails with EPERM, not ESRCH, and
    // counts as alive. Zero and negative numbers would address process groups; an unreadable
    // number arrives as 0 and is refused.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false; // no cheap test here: such files are left alone
#endif
}

} // namespace

int removeAbandonedParts(const QString& folder, const QString& fileName)
{
    const QRegularExpression part(partFileNamePattern(fileName));
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = part.match(name);
        if (match.hasMatch() && processGone(match.captured(1).toLongLong()) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace lumaflux::recording
