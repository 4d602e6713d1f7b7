#include "comments/part_file.h"

#include "comments/local_path.h"
#include "comments/output_rules.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaflux {

namespace {

// Where writing to path ends up: a symbolic link is followed to the file it
// names (which may not exist yet), so that the link stays a link.
QByteArray finalTarget(const QByteArray& path)
{
    QByteArray target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info { };
        if (::lstat(target.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (length <= 0 || length >= link.size())
            return target;
        link.truncate(length);
        if (link.startsWith('/'))
            target = link;
        else
            target = target.left(target.lastIndexOf('/') + 1) + link;
    }
    return target;
}

// The permissions of the file a part file replaces, or those of a new file.
mode_t modeFor(const QByteArray& target)
{
    struct stat existing { };
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

PartFile createPartFile(const QString& target, QString& error, const std::function<void(const QString&)>& naming)
{
    PartFile part;
    const QByteArray resolved = finalTarget(nativePath(absoluteLocalPath(target)));
    part.target = pathFromNative(resolved);
    const qsizetype slash = part.target.lastIndexOf(u'/');
    const mode_t mode = modeFor(resolved);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QStringLiteral("%1/.%2.%3-%4.part")
                                 .arg(part.target.left(slash), part.target.mid(slash + 1))
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        if (naming)
            naming(path);
        const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            error = systemErrorText(errno);
            return part;
        }
        ::fchmod(fd, mode);
        part.path = path;
        part.fd = fd;
        return part;
    }
    error = QStringLiteral("no free temporary name");
    return part;
}

bool commitPartFile(const PartFile& part, QString& error, bool keepExisting)
{
    const QByteArray from = nativePath(part.path);
    const QByteArray to = nativePath(part.target);
    auto fail = [&](int code) {
        error = systemErrorText(code);
        ::unlink(from.constData());
        return false;
    };
    // The disk may only now say it is full.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int syncError = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (syncError != 0 && syncError != EINVAL) // EINVAL: a file system without syncing
        return fail(syncError);
    if (keepExisting) {
        // A link fails when the name is taken, where a rename would replace.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return fail(errno);
        // A file system without links (FAT on a memory stick): look, then rename.
        struct stat taken { };
        if (::lstat(to.constData(), &taken) == 0)
            return fail(EEXIST);
    }
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(errno);
    return true;
}

QString partFileNamePattern(const QString& targetName)
{
    return QStringLiteral("^\\.%1\\.([0-9]+)-[0-9a-f]+\\.part$").arg(QRegularExpression::escape(targetName));
}

} // namespace lumaflux
