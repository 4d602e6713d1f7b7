#pragma once
// Comment stores for the chat's tests.
#include "comment_store.h"

#include <QString>

#include <vector>

namespace lumaflux::test {

struct StoredComment {
    QString id;       // a text id, or a number when numericId is set
    double vposMs = 0;
    QString body = QStringLiteral("コメント");
    QString userId = QStringLiteral("user");
    bool numericId = false;
};

inline CommentBatch batchOf(const std::vector<StoredComment>& items)
{
    CommentBatch batch;
    double no = 1;
    for (const StoredComment& item : items) {
        Comment c;
        c.id = item.numericId ? CommentValue::number(item.id.toDouble())
                              : CommentValue::text(batch.pool->addText(item.id));
        c.no = CommentValue::number(no++);
        c.vposMs = item.vposMs;
        c.body = batch.pool->addText(item.body);
        c.userId = batch.pool->addText(item.userId);
        batch.comments.push_back(c);
    }
    sortByTime(batch.comments);
    return batch;
}

// n comments with ids "0", "1", ... spaced step ms apart from start.
inline std::vector<StoredComment> evenlySpaced(int n, double start, double step)
{
    std::vector<StoredComment> items;
    for (int i = 0; i < n; ++i)
        items.push_back({QString::number(i), start + i * step, QStringLiteral("コメント%1 (´・ω・`) 👍🏻").arg(i)});
    return items;
}

} // namespace lumaflux::test
