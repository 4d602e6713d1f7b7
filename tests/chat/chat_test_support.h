#pragma once
// Comment stores for the chat's tests.
#include "comments/comment_store.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lumaflux::test {

struct StoredComment {
    QString id; // a text id, or a number when numericId is set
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
        items.push_back(
            {QString::number(i), start + i * step, QStringLiteral("コメント%1 (´・ω・`) 👍🏻").arg(i)});
    return items;
}

// n comments over spanMs with the bodies a live chat is full of: Japanese,
// kaomoji, emoji with skin tones, a family sequence, a flag, line breaks and
// long bodies, from 97 users.
inline std::vector<StoredComment> realisticComments(int n, double spanMs)
{
    static const QStringList bodies = {
        QStringLiteral("初見です！よろしくお願いします"),
        QStringLiteral("草www"),
        QStringLiteral("(´・ω・`)"),
        QStringLiteral("👍🏻👍🏽👍🏿"),
        QStringLiteral("👨‍👩‍👧 🇯🇵"),
        QStringLiteral("この曲ほんとうに好き\n何回でも聴ける"),
        QStringLiteral("ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"),
        QStringLiteral("8888888888888888"),
        QStringLiteral("とても長いコメントとても長いコメントとても長いコメントとても長いコメント"),
    };
    std::vector<StoredComment> items;
    for (int i = 0; i < n; ++i)
        items.push_back(
            {QString::number(i), spanMs * i / n, bodies[i % bodies.size()], QStringLiteral("nvc:user%1").arg(i % 97)});
    return items;
}

} // namespace lumaflux::test
