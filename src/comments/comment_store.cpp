#include "comment_store.h"

#include <algorithm>

namespace lumaflux {

CommentStore::CommentStore() : m_pool(std::make_unique<TextPool>()) {}

void sortByTime(std::vector<Comment>& comments)
{
    const auto earlier = [](const Comment& a, const Comment& b) { return a.vposMs < b.vposMs; };
    if (!std::is_sorted(comments.begin(), comments.end(), earlier))
        std::stable_sort(comments.begin(), comments.end(), earlier);
}

void CommentStore::replaceAll(CommentBatch batch)
{
    sortByTime(batch.comments);
    m_filtered.clear(); // its indices belong to the old records
    m_comments = std::move(batch.comments);
    m_pool = batch.pool ? std::move(batch.pool) : std::make_unique<TextPool>();
    ++m_version;
}

const Comment& CommentStore::addComment(const NewComment& input)
{
    TextPool& pool = *m_pool;
    Comment comment;
    comment.id = CommentValue::text(pool.addText(input.id));
    comment.no = CommentValue::number(input.no);
    comment.vposMs = input.vposMs;
    comment.body = pool.addText(input.body);
    std::vector<CommentValue> words;
    words.reserve(size_t(input.commands.size()));
    for (const QString& word : input.commands)
        words.push_back(CommentValue::text(pool.addText(word)));
    comment.commands = pool.addValues(words);
    comment.userId = pool.addText(input.userId);
    comment.isPremium = input.isPremium;
    comment.postedAt = CommentValue::text(pool.addText(input.postedAt));

    const auto at = std::upper_bound(m_comments.begin(), m_comments.end(), comment.vposMs,
                                     [](double t, const Comment& c) { return t < c.vposMs; });
    const auto inserted = m_comments.insert(at, comment);
    ++m_version;
    return *inserted;
}

size_t CommentStore::memoryBytes() const
{
    return m_comments.capacity() * sizeof(Comment) + m_pool->bytesReserved();
}

} // namespace lumaflux
