/*
 * Carves sprite blocks out of large mapped regions and takes them back. Free space is indexed
 * twice: by offset within each region, to find neighbours to merge, and by size over all regions,
 * to find the best fit. addFree and removeFree change both indexes together, and the private
 * helpers rely on their caller holding the mutex. The image functions at the end build on the
 * shared instance, with a cleanup function that returns the pixels.
 */
#include "render/sprite_memory.h"

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define LUMAFLUX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMAFLUX_ASAN 1
#endif
#endif
#if defined(LUMAFLUX_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace lumaflux {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

#if defined(LUMAFLUX_ASAN)
// Under AddressSanitizer the memory between blocks stays poisoned, so that a
// read past a sprite's end is caught as it would be on the heap.
constexpr size_t kRedZone = SpriteMemory::kGranule;
void poison(void* p, size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(p, bytes);
}
void unpoison(void* p, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
}
#else
// Without the sanitizer blocks lie back to back, and the two helpers do nothing.
constexpr size_t kRedZone = 0;
void poison(void*, size_t) { }
void unpoison(void*, size_t) { }
#endif

// Works for a step of any size above 0, not just powers of two: with a step of 64, 65 gives 128
// and 64 stays 64.
size_t roundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

SpriteMemory::SpriteMemory(size_t regionBytes) : m_regionBytes(roundUp(regionBytes, kLargePage)) { }

// Unmaps the regions even if blocks are still handed out, so none of them may be touched
// afterwards.
SpriteMemory::~SpriteMemory()
{
    for (auto& region : m_regions) {
        unpoison(region->base, m_regionBytes);
#if defined(__linux__)
        munmap(region->base, m_regionBytes);
#endif
    }
}

SpriteMemory& SpriteMemory::shared()
{
    // Never destroyed: images that outlive every cache still free their pixels here.
    static SpriteMemory* memory = new SpriteMemory;
    return *memory;
}

SpriteMemory::Region* SpriteMemory::mapRegion()
{
#if defined(__linux__)
    // Mapped a large page longer than needed, then trimmed to whole large pages.
    const size_t span = m_regionBytes + kLargePage;
    // The kernel aligns the mapping to ordinary pages only, hence the spare large page. Memory is
    // committed as pages are first touched, so a new region costs mainly address space.
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* start = static_cast<char*>(mapped);
    // For a 32 MiB region mapped at 5 MiB, the base becomes 6 MiB; 1 MiB is cut off in front and 1
    // MiB behind.
    char* base = reinterpret_cast<char*>(roundUp(reinterpret_cast<uintptr_t>(start), kLargePage));
    if (base > start)
        munmap(start, size_t(base - start));
    if (char* end = base + m_regionBytes; end < start + span)
        munmap(end, size_t(start + span - end));
    madvise(base, m_regionBytes, MADV_HUGEPAGE); // a hint: without it the region still works
    poison(base, m_regionBytes);
    auto region = std::make_unique<Region>();
    region->base = base;
    m_regions.push_back(std::move(region));
    // The new region enters both indexes as one free block covering all of it.
    addFree(m_regions.back().get(), 0, m_regionBytes);
    return m_regions.back().get();
#else
    return nullptr;
#endif
}

void SpriteMemory::unmapRegion(Region* region)
{
    // Called only when nothing in the region is used; merging has then left a single free block,
    // so removing the first one clears the region from the size index. An entry left there would
    // point to a deleted Region.
    removeFree(region, region->freeBlocks.begin());
    // The shadow memory outlives the mapping: whatever is mapped here next must not find it poisoned.
    unpoison(region->base, m_regionBytes);
#if defined(__linux__)
    munmap(region->base, m_regionBytes);
#endif
    std::erase_if(m_regions, [region](const std::unique_ptr<Region>& r) { return r.get() == region; });
}

void SpriteMemory::addFree(Region* region, size_t offset, size_t size)
{
    region->freeBlocks.emplace(offset, size);
    m_bySize.emplace(size, std::make_pair(region, offset));
}

// Several free blocks can have the same size, so the entry is picked by region and offset. The
// iterator is invalid afterwards.
void SpriteMemory::removeFree(Region* region, std::map<size_t, size_t>::iterator block)
{
    auto [first, last] = m_bySize.equal_range(block->second);
    for (auto it = first; it != last; ++it) {
        if (it->second.first == region && it->second.second == block->first) {
            m_bySize.erase(it);
            break;
        }
    }
    region->freeBlocks.erase(block);
}

void* SpriteMemory::allocate(size_t bytes)
{
    // A request for 0 bytes still takes a whole granule, so each live block has its own address;
    // 100 bytes take 128, plus the red zone if there is one.
    const size_t size = roundUp(std::max<size_t>(bytes, 1), kGranule) + kRedZone;
    if (size > m_regionBytes)
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto fit = m_bySize.lower_bound(size);
    if (fit == m_bySize.end()) {
        if (!mapRegion())
            return nullptr;
        // This second search cannot fail: the new region is one free block, and the check above
        // ensured that the size fits in a region.
        fit = m_bySize.lower_bound(size);
    }
    auto [region, offset] = fit->second;
    const size_t blockSize = fit->first;
    // Region, offset and size were copied out first, because this erases the entry that fit points
    // to.
    removeFree(region, region->freeBlocks.find(offset));
    if (blockSize > size)
        addFree(region, offset + size, blockSize - size);
    region->used += size;
    m_usedBytes += size;
    char* block = region->base + offset;
    m_blocks.emplace(block, std::make_pair(region, size));
    // Opens only the bytes asked for, so under the sanitizer the padding up to the granule stays
    // poisoned as well.
    unpoison(block, bytes);
    return block;
}

bool SpriteMemory::free(void* block)
{
    if (!block)
        return false;
    std::lock_guard lock(m_mutex);
    const auto found = m_blocks.find(block);
    if (found == m_blocks.end())
        return false;
    // Copied, not referenced, since the map entry is erased next.
    auto [region, size] = found->second;
    m_blocks.erase(found);
    poison(block, size);
    region->used -= size;
    m_usedBytes -= size;
    size_t offset = size_t(static_cast<char*>(block) - region->base);
    // Merged with the free blocks on either side.
    auto next = region->freeBlocks.lower_bound(offset);
    // Freeing 64 bytes at offset 64 between free blocks 0 to 64 and 128 to 256 first grows the
    // size to 192, then moves the offset to 0 with size 256.
    if (next != region->freeBlocks.end() && next->first == offset + size) {
        size += next->second;
        // Steps past the neighbour before removing it, because next is still needed to find the
        // block in front.
        next = std::next(next);
        removeFree(region, std::prev(next));
    }
    if (next != region->freeBlocks.begin()) {
        const auto previous = std::prev(next);
        if (previous->first + previous->second == offset) {
            offset = previous->first;
            size += previous->second;
            removeFree(region, previous);
        }
    }
    addFree(region, offset, size);
    // Comes last: the region pointer is dangling after this call.
    if (region->used == 0)
        unmapRegion(region);
    return true;
}

void SpriteMemory::releaseFreePages()
{
#if defined(__linux__)
    std::lock_guard lock(m_mutex);
    for (const auto& region : m_regions) {
        for (const auto& [offset, size] : region->freeBlocks) {
            // Rounds inwards, so that no page shared with a used block is dropped: a free block
            // from 1 to 5 MiB gives back 2 to 4 MiB, and one from 1 to 3 MiB gives nothing. The
            // range stays mapped and allocatable.
            const size_t first = roundUp(offset, kLargePage);
            const size_t end = (offset + size) / kLargePage * kLargePage;
            if (end > first)
                madvise(region->base + first, end - first, MADV_DONTNEED);
        }
    }
#endif
}

bool SpriteMemory::holds(const void* block) const
{
    std::lock_guard lock(m_mutex);
    // Matches the start of a block only; an address inside one is not found.
    return m_blocks.count(block) != 0;
}

size_t SpriteMemory::regionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_regions.size();
}

size_t SpriteMemory::usedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_usedBytes;
}

size_t SpriteMemory::mappedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_regions.size() * m_regionBytes;
}

namespace {

void freeSpritePixels(void* block)
{
    SpriteMemory::shared().free(block);
}

} // namespace

QImage newSpriteImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage(size, format);
    // Rows as QImage lays them out: whole 32-bit words.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Five pixels of 8 bits are 40 bits, which round up to two words, or 8 bytes. Computed in
    // qsizetype so that wide images do not overflow an int.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) >> 5) << 2;
    void* pixels = SpriteMemory::shared().allocate(size_t(bytesPerLine) * size_t(size.height()));
    if (!pixels)
        return QImage(size, format);
    return QImage(
        static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, format, freeSpritePixels, pixels);
}

bool isInSpriteMemory(const QImage& image)
{
    return !image.isNull() && SpriteMemory::shared().holds(image.constBits());
}

QImage inSpriteMemory(const QImage& image)
{
    if (image.isNull() || isInSpriteMemory(image))
        return image;
    // This may fall back to the heap; isInSpriteMemory is then false for the result, and passing
    // it in again makes another copy.
    QImage moved = newSpriteImage(image.size(), image.format());
    // The source may have a different stride, so rows are copied one by one and no further than
    // the shorter one.
    const size_t rowBytes = size_t(std::min(moved.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(moved.scanLine(y), image.constScanLine(y), rowBytes);
    // The new image has only the size and format so far; without this it would be drawn at a ratio
    // of 1.
    moved.setDevicePixelRatio(image.devicePixelRatio());
    return moved;
}

} // namespace lumaflux
