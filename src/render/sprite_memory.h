#pragma once
// Memory for the sprite cache's pixels and coverage bits, taken from large
// regions that the kernel backs with 2 MiB pages where it can.
//
// A storm's frame reads a few scattered rows of each of a thousand sprites
// (over 100 MiB of them). With 4 KiB pages nearly every such row lies on a page
// of its own, and its address translation misses the processor's TLB; with
// 2 MiB pages the whole cache needs a few dozen translations and the frame's
// reads wait on memory only.
//
// Blocks are handed out best fit from the free blocks of the regions, which
// merge again as they are freed; a region all of whose blocks are free goes
// back to the system, and `releaseFreePages` returns the whole pages inside
// free blocks. Safe to use from any thread. Where large regions cannot be
// mapped (not Linux, no memory), nothing is handed out and callers use the heap.
#include <QImage>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace lumaflux {

class SpriteMemory {
public:
    // Blocks are aligned to and rounded up to this.
    static constexpr size_t kGranule = 64;

    explicit SpriteMemory(size_t regionBytes = size_t(32) << 20);
    ~SpriteMemory();
    SpriteMemory(const SpriteMemory&) = delete;
    SpriteMemory& operator=(const SpriteMemory&) = delete;

    // The one the sprite cache uses; it lives as long as the process.
    static SpriteMemory& shared();

    // A block of at least `bytes`, or nullptr when it cannot (larger than a region, no memory).
    void* allocate(size_t bytes);
    // Frees a block `allocate` gave; false (and nothing done) for any other address.
    bool free(void* block);
    // Whether `block` is a block `allocate` gave and that is not yet freed.
    bool holds(const void* block) const;
    // Gives the whole pages inside free blocks back to the system.
    void releaseFreePages();

    size_t regionCount() const;
    size_t usedBytes() const;
    size_t mappedBytes() const;

private:
    struct Region {
        char* base = nullptr;
        size_t used = 0;
        std::map<size_t, size_t> freeBlocks; // offset -> size
    };
    using FreeIndex = std::multimap<size_t, std::pair<Region*, size_t>>; // size -> (region, offset)

    Region* mapRegion();
    void unmapRegion(Region* region);
    void addFree(Region* region, size_t offset, size_t size);
    void removeFree(Region* region, std::map<size_t, size_t>::iterator block);

    const size_t m_regionBytes;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Region>> m_regions;
    FreeIndex m_bySize;
    std::unordered_map<const void*, std::pair<Region*, size_t>> m_blocks; // block -> (region, size)
    size_t m_usedBytes = 0;
};

// A blank (uninitialised) image of that size and format whose pixels lie in
// the shared sprite memory, or on the heap when it has none to give.
QImage newSpriteImage(QSize size, QImage::Format format);
// The image itself when its pixels already lie in the shared sprite memory, else a copy that does.
QImage inSpriteMemory(const QImage& image);
bool isInSpriteMemory(const QImage& image);

// A standard allocator over the shared sprite memory, falling back to the heap.
template <typename T>
struct SpriteMemoryAllocator {
    using value_type = T;
    SpriteMemoryAllocator() = default;
    template <typename U>
    SpriteMemoryAllocator(const SpriteMemoryAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (void* block = SpriteMemory::shared().allocate(n * sizeof(T)))
            return static_cast<T*>(block);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept
    {
        if (!SpriteMemory::shared().free(p))
            ::operator delete(p);
    }
    template <typename U>
    friend bool operator==(const SpriteMemoryAllocator&, const SpriteMemoryAllocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace lumaflux
