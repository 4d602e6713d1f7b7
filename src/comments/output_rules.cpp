/*
 * Compares two paths for naming one file and tells whether an existing file may be replaced. Both
 * work on the bytes from nativePath(), so names that are not valid UTF-8 are handled too.
 */
#include "comments/output_rules.h"

#include "comments/local_path.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaflux {

namespace {

// The path's bytes with its folder's links and dots resolved (the file itself
// may not exist).
QByteArray canonicalSpelling(const QString& path)
{
    const QByteArray absolute = nativePath(absoluteLocalPath(path));
    const qsizetype slash = absolute.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? absolute.left(slash) : QByteArray("/");
    char resolved[PATH_MAX];
    // Only the folder is resolved, as realpath() fails on a missing file. If the folder is missing
    // too, its cleaned spelling is used.
    const QByteArray canonicalFolder = ::realpath(folder.constData(), resolved) ? QByteArray(resolved) : folder;
    return canonicalFolder + '/' + absolute.mid(slash + 1);
}

} // namespace

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first { };
    struct stat second { };
    const bool firstExists = ::stat(nativePath(a).constData(), &first) == 0;
    const bool secondExists = ::stat(nativePath(b).constData(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists != secondExists)
        return false;
    return canonicalSpelling(a) == canonicalSpelling(b);
}

QString replaceRefusal(const QString& path)
{
    const QByteArray bytes = nativePath(path);
    struct stat existing { };
    // Renaming a new file into place needs write permission on the folder only, so a read-only
    // target would not stop it. AT_EACCESS tests the effective user, not the real one.
    if (::stat(bytes.constData(), &existing) == 0 && ::faccessat(AT_FDCWD, bytes.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("Existing file %1 is not writable").arg(path);
    return {};
}

} // namespace lumaflux
