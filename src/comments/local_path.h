#pragma once
// File names as the system keeps them: bytes. A name need not be valid UTF-8
// (Shift_JIS names from old archives, say); Qt's own conversions turn such
// bytes into U+FFFD, after which the name opens nothing, or creates another
// file. These conversions keep every byte: valid UTF-8 decodes as usual, and
// each byte that is not part of it becomes a lone low surrogate U+DC80 to
// U+DCFF, which the way back turns into that byte again. Paths from the
// command line travel as such texts and meet the system only through
// nativePath().
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>

namespace lumaflux {

// A name's bytes as text, without loss.
QString pathFromNative(QByteArrayView bytes);

// The bytes of a text made by pathFromNative() (or any other text: UTF-8).
QByteArray nativePath(QStringView path);

// path made absolute against the working folder (whatever bytes its name has)
// and with its "." and ".." parts resolved as text.
QString absoluteLocalPath(const QString& path);

// Opens an existing file for reading by its bytes. A folder is refused. On
// failure the reason is in `error`.
bool openForReading(QFile& file, const QString& path, QString& error);

// The system's text for an errno value.
QString systemErrorText(int code);

} // namespace lumaflux
