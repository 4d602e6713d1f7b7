#include "download_saver.h"

#include "local_path.h"
#include "output_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaflux {

QString downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

QString uniqueFilePath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(fileName);
    if (!QFileInfo::exists(candidate))
        return candidate;

    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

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
    return path;
}

// Writes straight into a file descriptor: every byte, or the system's reason
// (QFile's writes can end short on a full disk without saying why).
class DescriptorWriter final : public QIODevice {
public:
    explicit DescriptorWriter(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QString failure; // why a write failed

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure = systemErrorText(n < 0 ? errno : EIO);
                setErrorString(failure);
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
};

// A new file beside target, named after it, for writing; -1 with errno set.
int createTemporaryBeside(const QByteArray& target, QByteArray& temporary)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".part";
        // 0666: the permissions a new file gets under the user's umask.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Written through the file's bytes (its name need not be valid UTF-8): a
// temporary file beside it, flushed to the disk and renamed into place.
SaveResult writeFileAtomically(const QString& path, const BodyWriter& writeBody)
{
    SaveResult result;
    result.path = path;
    result.error = replaceRefusal(path);
    if (!result.error.isEmpty())
        return result;
    const QByteArray target = finalTarget(nativePath(absoluteLocalPath(path)));
    QByteArray temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    struct stat existing { };
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777); // a replaced file keeps its permissions
    DescriptorWriter file(fd);
    const bool written = writeBody(file);
    const int syncError = written && ::fsync(fd) != 0 ? errno : 0; // the disk may only now say it is full
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (!written || syncError != 0 || closeError != 0) {
        result.error = syncError != 0 ? systemErrorText(syncError)
            : closeError != 0         ? systemErrorText(closeError)
            : file.failure.isEmpty()  ? QStringLiteral("the data could not be written")
                                      : file.failure;
        ::unlink(temporary.constData());
        return result;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        result.error = systemErrorText(errno);
        ::unlink(temporary.constData());
        return result;
    }
    result.ok = true;
    return result;
}

SaveResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    return writeFileAtomically(path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

SaveResult saveDownload(const QString& folder, const QString& fileName, const BodyWriter& writeBody)
{
    return writeFileAtomically(uniqueFilePath(folder, fileName), writeBody);
}

SaveResult saveDownload(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    return writeFileAtomically(uniqueFilePath(folder, fileName), bytes);
}

} // namespace lumaflux
