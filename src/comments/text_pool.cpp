#include "comments/text_pool.h"

#include "comments/comment_value.h"

#include <algorithm>
#include <cstring>

namespace lumaflux {

template <typename T>
T* TextPool::Blocks<T>::allocate(size_t count, size_t blockSize)
{
    if (used + count > capacity) {
        const size_t size = std::max(count, blockSize);
        blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
        // A block made for one oversized item is closed at once, so the
        // partly used block before it stays open for the next small items.
        if (size > blockSize && capacity > 0) {
            std::swap(blocks[blocks.size() - 1], blocks[blocks.size() - 2]);
            total += size;
            return blocks[blocks.size() - 2].get();
        }
        used = 0;
        capacity = size;
        total += size;
    }
    T* start = blocks.back().get() + used;
    used += count;
    return start;
}

QStringView TextPool::addText(QStringView text)
{
    if (text.isEmpty())
        return QStringView(u"");
    char16_t* dst = m_text.allocate(size_t(text.size()), 128 * 1024);
    std::memcpy(dst, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return QStringView(dst, text.size());
}

std::span<const CommentValue> TextPool::addValues(std::span<const CommentValue> values)
{
    if (values.empty())
        return {};
    CommentValue* dst = m_values.allocate(values.size(), 8 * 1024);
    std::copy(values.begin(), values.end(), dst);
    return {dst, values.size()};
}

const JsonValue* TextPool::addTree(JsonValue tree)
{
    m_trees.push_back(std::move(tree));
    return &m_trees.back();
}

size_t TextPool::bytesReserved() const
{
    return m_text.total * sizeof(char16_t) + m_values.total * sizeof(CommentValue) + m_trees.size() * sizeof(JsonValue);
}

} // namespace lumaflux
