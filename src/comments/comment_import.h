#pragma once
// Reading a comment file (JSON: thread-list layout or a bare list; or one of
// the two XML layouts, told by content) into comment records. Pure and thread-safe: runs on a worker thread; the result
// is applied to the store on the interface thread.
#include "comments/comment_store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lumaflux {

// The one message the user sees for a file that cannot be imported.
inline const QString kImportFailedMessage = QStringLiteral("JSONファイルの解析に失敗しました");

// Whether a file's name marks it as a comment file (.json or .xml): how dropped
// files and the command line's files are told from videos.
bool isCommentFileName(const QString& name);

struct ImportContext {
    QString importInstant;          // ISO 8601 UTC with milliseconds
    std::function<double()> random; // uniform in [0, 1)
};

// The current instant and a process-wide random source.
ImportContext defaultImportContext();

struct ImportResult {
    std::optional<CommentBatch> batch; // empty when the file was refused
    QString failureDetail;             // why, for logs and tests (not shown)
    qsizetype failureOffset = 0;
};

// Decodes the bytes (byte-order marks, UTF-8 with U+FFFD for bad sequences),
// reads them as XML when they open with markup, else as JSON, and maps every
// element to a comment. A text that is neither is refused, and so is a file
// whose values the records cannot hold (a null top level, thread or element; a
// body, user id, command or time of the wrong kind): the previous comments then
// stay as they were.
ImportResult importCommentFile(const QByteArray& fileBytes, const ImportContext& context);

} // namespace lumaflux
