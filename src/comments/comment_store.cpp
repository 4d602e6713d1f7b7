/*
 * Keeps the comment records in ascending time order, with equal times in arrival order, and their
 * texts in a pool shared with snapshots. An import swaps in new records and pool together, while a
 * post inserts one record into the existing ones; both raise the version.
 */
#include "comments/comment_store.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lumaflux {

CommentStore::CommentStore() : m_pool(std::make_shared<TextPool>()) { }

// A double's bits turned into an unsigned key with the same order.
static uint64_t orderedBits(double value)
{
    if (value == 0)
        value = 0; // -0 sorts with 0
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Setting the top bit lifts positive values above negative ones; inverting a negative makes a
    // larger magnitude sort lower, so -2 comes before -1.
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

void sortByTime(std::vector<Comment>& comments)
{
    const auto earlier = [](const Comment& a, const Comment& b) { return a.vposMs < b.vposMs; };
    if (std::is_sorted(comments.begin(), comments.end(), earlier))
        return;
    // A stable radix sort of small (time, position) keys, 16 bits per pass,
    // then one pass that moves each record to its place.
    struct Key {
        uint64_t time;
        uint32_t position;
    };
    std::vector<Key> keys(comments.size()), scratch(comments.size());
    for (size_t i = 0; i < comments.size(); ++i)
        keys[i] = {orderedBits(comments[i].vposMs), uint32_t(i)};
    std::vector<uint32_t> counts(65536);
    // Passes run from the lowest 16 bits to the highest. Each keeps the order of equal digits,
    // which preserves the work of earlier passes and the original order of equal times.
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Key& key : keys)
            ++counts[(key.time >> shift) & 0xFFFF];
        // Turns counts into start positions: 2, 0, 3 becomes 0, 2, 2.
        uint32_t total = 0;
        for (uint32_t& count : counts) {
            const uint32_t c = count;
            count = total;
            total += c;
        }
        for (const Key& key : keys)
            scratch[counts[(key.time >> shift) & 0xFFFF]++] = key;
        keys.swap(scratch);
    }
    std::vector<Comment> sorted;
    sorted.reserve(comments.size());
    for (const Key& key : keys)
        sorted.push_back(comments[key.position]);
    comments = std::move(sorted);
}

void CommentStore::replaceAll(CommentBatch batch)
{
    sortByTime(batch.comments);
    m_filtered.clear(); // its indices belong to the old records
    m_comments = std::move(batch.comments);
    // A batch without a pool gets an empty one, because addComment() and memoryBytes() dereference
    // m_pool unchecked.
    m_pool = batch.pool ? std::move(batch.pool) : std::make_shared<TextPool>();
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

    const auto at = std::upper_bound(
        m_comments.begin(), m_comments.end(), comment.vposMs, [](double t, const Comment& c) { return t < c.vposMs; });
    // Posting 2000 into 1000, 2000, 2000, 3000 lands at index 3. The returned reference holds only
    // until the records next change, since an insertion may move them.
    const auto inserted = m_comments.insert(at, comment);
    ++m_version;
    return *inserted;
}

size_t CommentStore::memoryBytes() const
{
    // Counts reserved capacity, not just the records in use; the table's index list is left out.
    return m_comments.capacity() * sizeof(Comment) + m_pool->bytesReserved();
}

} // namespace lumaflux
