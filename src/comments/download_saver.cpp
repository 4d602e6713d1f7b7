/*
 * Picks a free name in the download folder and writes content so that the target appears only once
 * it is complete. The saveDownload pair joins uniqueFilePath to writeFileAtomically, and the
 * byte-array form wraps its bytes in a callback, so one routine does all the file work. That
 * routine checks the target, opens a part file, hands the callback a device over its descriptor,
 * closes it, then commits or removes it. Failures travel back as text in SaveResult.
 */
#include "comments/download_saver.h"

#include "comments/local_path.h"
#include "comments/output_rules.h"
#include "comments/part_file.h"

#include <QDir>
#include <QFileInfo>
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

    // Only the last suffix stays behind the number: "a.tar.gz" becomes "a.tar (1).gz", and "notes"
    // becomes "notes (1)".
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

// Writes straight into a file descriptor: every byte, or the system's reason
// (QFile's writes can end short on a full disk without saying why).
class DescriptorWriter final : public QIODevice {
public:
    // The descriptor is borrowed: whoever passed it in closes it. Unbuffered mode sends writes
    // straight to writeData, so an error is known before the body writer returns.
    explicit DescriptorWriter(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QString failure; // why a write failed

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        // write may take fewer bytes than asked, so the loop goes on from done. A result of 0
        // counts as an I/O error, or the loop could spin forever.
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

} // namespace

// Written through the file's bytes (its name need not be valid UTF-8): a
// part file beside it, flushed to the disk and renamed into place.
SaveResult writeFileAtomically(const QString& path, const BodyWriter& writeBody)
{
    SaveResult result;
    result.path = path;
    result.error = replaceRefusal(path);
    if (!result.error.isEmpty())
        return result;
    PartFile part = createPartFile(path, result.error);
    if (part.fd < 0)
        return result;
    DescriptorWriter file(part.fd);
    const bool written = writeBody(file);
    // Closed on success and failure alike, and before the commit, since close can still report a
    // failed write.
    const int closeError = ::close(part.fd) != 0 ? errno : 0;
    if (!written || closeError != 0) {
        result.error = closeError != 0 ? systemErrorText(closeError)
            : file.failure.isEmpty()   ? QStringLiteral("the data could not be written")
                                       : file.failure;
        ::unlink(nativePath(part.path).constData());
        return result;
    }
    result.ok = commitPartFile(part, result.error);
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
