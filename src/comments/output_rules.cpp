#include "output_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace lumaflux {

namespace {

// The path with its folder's links and dots resolved (the file itself may not exist).
QString canonicalSpelling(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + u'/' + info.fileName();
}

} // namespace

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first { };
    struct stat second { };
    const bool firstExists = ::stat(QFile::encodeName(a).constData(), &first) == 0;
    const bool secondExists = ::stat(QFile::encodeName(b).constData(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists != secondExists)
        return false;
    return canonicalSpelling(a) == canonicalSpelling(b);
}

QString replaceRefusal(const QString& path)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable())
        return QStringLiteral("Existing file %1 is not writable").arg(path);
    return {};
}

} // namespace lumaflux
