#include "download_saver.h"

#include "output_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

SaveResult writeFileAtomically(const QString& path, const BodyWriter& writeBody)
{
    SaveResult result;
    result.path = path;
    result.error = replaceRefusal(path);
    if (!result.error.isEmpty())
        return result;
    QSaveFile file(path); // keeps the permissions of the file it replaces
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (!writeBody(file)) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = file.errorString();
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
