#pragma once
// The comment a viewer posts, built from the typed text and the posting
// settings at the moment of posting.
#include "comments/comment_store.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lumaflux {

// What posting reads at the moment of the post.
struct PostContext {
    double commentTimeSeconds = 0; // the media's current time, less the viewer's comment offset
    qint64 wallClockMs = 0;        // milliseconds since 1970-01-01 UTC
    QString commandField;          // the command field as typed
    QString userIdField;           // the user-id field as typed
    bool premium = false;
    size_t storeSize = 0; // comments in the store before the post
};

// Removes leading and trailing white space: tab, vertical tab, form feed,
// U+FEFF, the space separators and the line terminators LF, CR, U+2028, U+2029.
QString trimPostText(QStringView text);

// The command field split at every single space, empty pieces kept; an empty
// field gives the one command "184".
QStringList splitCommandField(const QString& field);

// "2026-12-16T09:05:03.042Z"
QString isoUtcMilliseconds(qint64 msSinceEpoch);

// The comment for already trimmed, non-empty text.
NewComment buildPostedComment(const QString& trimmedText, const PostContext& context);

} // namespace lumaflux
