/*
 * Keeps sprites in a list ordered by last use, with an index of iterators into it and a running
 * total of bytes. Insertions, new frames and changed limits all end in evictToBudget, which drops
 * sprites from the back. Pointers and references handed out last only until their entry is
 * evicted, replaced or removed.
 */
#include "render/sprite_cache.h"

#include "render/sprite_memory.h"

namespace lumaflux {

size_t SpriteKeyHash::operator()(const SpriteKey& key) const
{
    // Equality compares the whole key, so a field left out here costs only collisions.
    const TextLook& l = key.look;
    return qHashMulti(0, key.text, key.fontSize, key.familyId, int(key.kind), key.layer, l.outlineColor.rgba(),
        l.outlineWidth, l.secondOutline, l.secondOutlineWidth, l.shadow.color.rgba(), l.shadow.blur, l.shadow.offsetX,
        l.shadow.offsetY, l.fillColor.rgba(), key.piece, key.cell.x(), key.cell.y(), key.glyphs);
}

const Sprite* SpriteCache::find(const SpriteKey& key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    // Splicing moves the node itself, so the iterator held in the index stays valid.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    it->second->lastFrame = m_frame;
    return &it->second->sprite;
}

const Sprite& SpriteCache::insert(const SpriteKey& key, Sprite sprite)
{
    if (const auto it = m_index.find(key); it != m_index.end()) {
        // The replaced entry's bytes leave the total first, or they would be counted twice.
        m_bytes -= it->second->bytes;
        m_entries.erase(it->second);
        m_index.erase(it);
    }
    // Kept on large pages: a storm's frame reads a few rows of each of its many sprites.
    sprite.image = inSpriteMemory(sprite.image);
    if (sprite.part && !isInSpriteMemory(sprite.part->image)) {
        // The part is shared as const, so a copy is moved to sprite memory instead.
        auto part = std::make_shared<Sprite>(*sprite.part);
        part->image = inSpriteMemory(part->image);
        sprite.part = std::move(part);
    }
    if (!sprite.coverage)
        sprite.coverage = computeCoverage(sprite.image);
    const size_t coverageBytes = sprite.coverage->bytes();
    const size_t partBytes = sprite.part ? size_t(sprite.part->image.sizeInBytes()) : 0;
    const size_t bytes = size_t(sprite.image.sizeInBytes()) + coverageBytes + partBytes + sizeof(Entry)
        + size_t(key.text.size()) * 2;
    m_entries.push_front(Entry{key, std::move(sprite), bytes, m_frame});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
    // The newest entry stays even when it alone exceeds the budget: it is about to be drawn.
    evictToBudget();
    return m_entries.front().sprite;
}

void SpriteCache::evictToBudget()
{
    while (m_bytes > m_budget && m_entries.size() > 1) {
        Entry& last = m_entries.back();
        // The least recently used one drawn lately means all are: the screen needs them.
        const bool drawnLately = m_frame - last.lastFrame < kWorkingSetFrames;
        if (drawnLately && m_bytes <= m_ceiling)
            break;
        m_bytes -= last.bytes;
        m_evictedBytes += last.bytes;
        // The key belongs to the entry, so the index is cleared before the entry is destroyed.
        m_index.erase(last.key);
        m_entries.pop_back();
        ++m_evictions;
    }
}

void SpriteCache::setByteBudget(size_t bytes)
{
    m_budget = bytes;
    evictToBudget();
}

void SpriteCache::setWorkingSetCeiling(size_t bytes)
{
    m_ceiling = bytes;
    evictToBudget();
}

void SpriteCache::nextFrame()
{
    ++m_frame;
    evictToBudget();
}

void SpriteCache::remove(const SpriteKey& key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    m_bytes -= it->second->bytes;
    m_entries.erase(it->second);
    m_index.erase(it);
}

void SpriteCache::clear()
{
    // The eviction counters and the frame number carry on.
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

} // namespace lumaflux
