#pragma once
// Storage for the texts and carried JSON values of comment records. A store of
// 100,000 comments would otherwise make half a million small allocations; the
// pool packs them into large blocks whose addresses never move, so records can
// hold plain views into it.
#include "comments/json_value.h"

#include <QStringView>

#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace lumaflux {

class CommentValue;

class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    QStringView addText(QStringView text);
    std::span<const CommentValue> addValues(std::span<const CommentValue> values);
    const JsonValue* addTree(JsonValue tree);

    // Bytes held, for memory measurements.
    size_t bytesReserved() const;

private:
    template <typename T>
    struct Blocks {
        std::vector<std::unique_ptr<T[]>> blocks;
        size_t used = 0;     // in the last block
        size_t capacity = 0; // of the last block
        size_t total = 0;    // elements reserved over all blocks
        T* allocate(size_t count, size_t blockSize);
    };
    Blocks<char16_t> m_text;
    Blocks<CommentValue> m_values;
    std::deque<JsonValue> m_trees;
};

} // namespace lumaflux
