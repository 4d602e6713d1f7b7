#pragma once
// Saving a finished file into the user's download folder the way a browser
// does: the fixed name, or "name (1).ext", "name (2).ext"... when it is taken;
// written to a temporary file in that folder and renamed into place, so a
// half-written file never appears.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace lumaflux {

struct SaveResult {
    bool ok = false;
    QString path;  // where the file went
    QString error; // why it did not
};

// The user's download folder (created when missing), or the home folder.
QString downloadFolder();

// The first of "name.ext", "name (1).ext", "name (2).ext"... not yet in folder.
QString uniqueFilePath(const QString& folder, const QString& fileName);

// Writes the file's content through writeBody (false: stop, nothing is kept)
// into a temporary file that is renamed into place only when all went well.
// An existing file that the user may not write is refused (replaceRefusal);
// one that is replaced keeps its permissions.
using BodyWriter = std::function<bool(QIODevice& file)>;
SaveResult writeFileAtomically(const QString& path, const BodyWriter& writeBody);
SaveResult writeFileAtomically(const QString& path, const QByteArray& bytes);

// uniqueFilePath + writeFileAtomically.
SaveResult saveDownload(const QString& folder, const QString& fileName, const BodyWriter& writeBody);
SaveResult saveDownload(const QString& folder, const QString& fileName, const QByteArray& bytes);

} // namespace lumaflux
