#pragma once
// The comment store: every comment of the running program in stable time
// order, with a version counter that changes once per store change. Owned and
// used by the interface thread only.
#include "comments/comment.h"
#include "comments/text_pool.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace lumaflux {

// Records made away from the store (by an import), with the pool that holds
// their texts, already in stable time order.
struct CommentBatch {
    std::vector<Comment> comments;
    std::shared_ptr<TextPool> pool = std::make_shared<TextPool>();
};

// A comment posted by the viewer, before its texts go into the store's pool.
struct NewComment {
    QString id;
    double no = 0;
    double vposMs = 0;
    QString body;
    QStringList commands;
    QString userId;
    bool isPremium = false;
    QString postedAt;
};

// A copy of the records for reading on another thread (the exports). It
// shares the pool, whose texts never move or change, so it stays valid
// whatever the store does meanwhile.
struct CommentSnapshot {
    std::vector<Comment> comments;
    std::shared_ptr<const TextPool> pool;
};

class CommentStore {
public:
    CommentStore();

    std::span<const Comment> comments() const { return m_comments; }
    // Only the renderer writes into records (lane and width cache).
    std::span<Comment> commentsForRenderer() { return m_comments; }
    quint64 commentsVersion() const { return m_version; }
    size_t size() const { return m_comments.size(); }

    // Replaces every record (import); the batch is sorted stably if needed.
    void replaceAll(CommentBatch batch);
    // Adds one record after every record of the same or an earlier time (posting).
    const Comment& addComment(const NewComment& comment);

    // The comment table's view: indices into comments(), in store order.
    const std::vector<size_t>& filteredComments() const { return m_filtered; }
    void setFilteredComments(std::vector<size_t> indices) { m_filtered = std::move(indices); }

    CommentSnapshot snapshot() const { return {m_comments, m_pool}; }

    // Approximate bytes held by records and texts.
    size_t memoryBytes() const;

private:
    std::vector<Comment> m_comments;
    std::shared_ptr<TextPool> m_pool;
    std::vector<size_t> m_filtered;
    quint64 m_version = 0;
};

// Stable sort by vposMs ascending.
void sortByTime(std::vector<Comment>& comments);

} // namespace lumaflux
