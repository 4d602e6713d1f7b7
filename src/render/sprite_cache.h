#pragma once
// Rasterised comment looks, kept in a least-recently-used cache bounded in bytes.
#include "render/sprite_coverage.h"
#include "render/text_look.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace lumaflux {

enum class SpriteKind : uint8_t {
    Full,         // outlines, shadows and fill: the whole look
    BelowFill,    // everything under the fill, for fills that change every frame
    FillMask,     // the fill's coverage as Alpha8
    GlowMask,     // the first outline's blurred coverage as Alpha8 (the look's shadow blur)
    FillGlowMask, // the fill's coverage over its own blurred coverage as Alpha8
    Outlines,     // the outline passes alone
    Layer,        // one drawing operation of the look (SpriteKey::layer), for faded comments
    ColourGlyphs, // the colour emoji alone, in their own colours, for fills drawn from masks
    GlowCover     // a glowing look in one colour with a black outline: how much it hides, as Alpha8; its part:
                  // the black share of that (the outline's), as Alpha8 over the outline's rectangle
};

struct SpriteKey {
    QString text;
    int fontSize = 0;
    int familyId = 0;
    TextLook look;
    SpriteKind kind = SpriteKind::Full;
    int layer = 0;
    // One piece of a long text's sprite (see sprite_builder.h): its cell, and a
    // hash of the glyphs that paint into it, which stand for the text (left empty).
    bool piece = false;
    QPoint cell;
    size_t glyphs = 0;
    friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};

struct SpriteKeyHash {
    size_t operator()(const SpriteKey& key) const;
};

// A look rasterised with the text origin (left end of the baseline) at a whole
// pixel; the image's top-left lies at origin + offset.
struct Sprite {
    QImage image;
    QPoint offset;
    std::shared_ptr<const SpriteCoverage> coverage; // filled in by the cache
    // A second image made with this one and cached with it (see SpriteKind).
    std::shared_ptr<const Sprite> part;
};

class SpriteCache {
public:
    // 256 MiB holds the sprites of some thousand comments on screen at once even in the
    // glowing looks; a storm of new comments keeps the cache at its budget, so the budget
    // is most of what the window's memory grows by.
    explicit SpriteCache(size_t byteBudget = size_t(256) << 20) : m_budget(byteBudget) { }

    // Sprites drawn within this many frames make up what the screen shows now.
    static constexpr uint64_t kWorkingSetFrames = 90;

    // The cached sprite, or nullptr; a hit makes it the most recently used.
    const Sprite* find(const SpriteKey& key);
    // Whether the sprite is cached, leaving its place in the order as it is.
    bool contains(const SpriteKey& key) const { return m_index.count(key) != 0; }
    const Sprite& insert(const SpriteKey& key, Sprite sprite);
    void remove(const SpriteKey& key);
    void clear();

    size_t bytes() const { return m_bytes; }
    size_t count() const { return m_entries.size(); }
    size_t byteBudget() const { return m_budget; }
    size_t evictions() const { return m_evictions; }       // sprites dropped to stay within the budget
    size_t evictedBytes() const { return m_evictedBytes; } // ... and the bytes they held
    void setByteBudget(size_t bytes);
    // Past the budget, the sprites the screen has drawn lately stay, up to this many bytes:
    // evicting them would have them made again within a second (a storm of glowing comments
    // draws every one of its blur levels every half second). 0, the start: none stay.
    void setWorkingSetCeiling(size_t bytes);
    size_t workingSetCeiling() const { return m_ceiling; }
    // The most the cache holds (besides one sprite larger than that, about to be drawn).
    size_t byteLimit() const { return std::max(m_budget, m_ceiling); }
    // A frame begins: sprites left undrawn for kWorkingSetFrames go once over the budget.
    void nextFrame();

private:
    struct Entry {
        SpriteKey key;
        Sprite sprite;
        size_t bytes = 0;
        uint64_t lastFrame = 0;
    };
    void evictToBudget();

    size_t m_budget;
    size_t m_ceiling = 0;
    uint64_t m_frame = 0;
    size_t m_bytes = 0;
    size_t m_evictions = 0;
    size_t m_evictedBytes = 0;
    std::list<Entry> m_entries; // front: most recently used
    std::unordered_map<SpriteKey, std::list<Entry>::iterator, SpriteKeyHash> m_index;
};

} // namespace lumaflux
