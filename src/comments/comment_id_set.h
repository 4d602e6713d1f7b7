#pragma once
// A set of comment ids that keeps its own copies of them, for state that
// outlives the store (which comments the chat has passed, which were read
// aloud). A storm passes hundreds of thousands of comments through such sets,
// so the copies are packed into a pool rather than allocated one by one: an
// entry costs its key's characters and a view of them, about half of what a
// set of owned texts costs.
#include "comments/comment_value.h"
#include "comments/text_pool.h"

#include <QSet>
#include <QStringView>

#include <memory>

namespace lumaflux {

class CommentIdSet {
public:
    bool contains(const CommentValue& id) const;
    // Adds the id; false when it was there already.
    bool insert(const CommentValue& id);
    // Forgets every id and gives back the memory they took.
    void clear();

    qsizetype size() const { return m_keys.size(); }
    // Bytes held by the copies of the ids and the hash table's entries.
    size_t bytesReserved() const;

private:
    QSet<QStringView> m_keys; // views into m_pool
    std::unique_ptr<TextPool> m_pool;
};

} // namespace lumaflux
