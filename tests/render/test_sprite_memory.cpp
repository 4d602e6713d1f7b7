// The sprite cache's large-page memory: blocks handed out best fit and merged
// again when freed, regions given back once empty, free pages released, and
// sprite images that live there for as long as any copy of them does.
#include "render/sprite_cache.h"
#include "render/sprite_memory.h"

#include "resident_memory.h"

#include <QTest>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace lumaflux;
using lumaflux::test::residentBytes;

namespace {

constexpr size_t kRegion = size_t(2) << 20;

} // namespace

class TestSpriteMemory : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
#if !defined(__linux__)
        QSKIP("large regions are mapped on Linux only; elsewhere sprites stay on the heap");
#endif
    }

    void freedBlocksAreReusedAndMerged()
    {
        SpriteMemory memory(kRegion);
        auto* a = static_cast<char*>(memory.allocate(100'000));
        auto* b = static_cast<char*>(memory.allocate(100'000));
        auto* c = static_cast<char*>(memory.allocate(100'000));
        QVERIFY(a && b && c);
        QCOMPARE(reinterpret_cast<uintptr_t>(a) % SpriteMemory::kGranule, uintptr_t(0));
        QVERIFY(b >= a + 100'000 && c >= b + 100'000); // no overlap
        std::memset(a, 1, 100'000);
        std::memset(b, 2, 100'000);
        std::memset(c, 3, 100'000);

        // The hole b leaves is the best fit for a smaller block.
        QVERIFY(memory.free(b));
        char* d = static_cast<char*>(memory.allocate(90'000));
        QCOMPARE(static_cast<void*>(d), static_cast<void*>(b)); // the addresses, not C strings
        QCOMPARE(a[99'999], char(1));
        QCOMPARE(c[0], char(3));

        // a and d freed merge into one block, which a block of both their sizes fits.
        QVERIFY(memory.free(a));
        QVERIFY(memory.free(d));
        char* e = static_cast<char*>(memory.allocate(200'000));
        QCOMPARE(static_cast<void*>(e), static_cast<void*>(a));
        QCOMPARE(memory.regionCount(), size_t(1));

        // A block that fits nowhere maps a second region; emptied regions go back.
        void* big = memory.allocate(kRegion - 100'000);
        QVERIFY(big);
        QCOMPARE(memory.regionCount(), size_t(2));
        QVERIFY(memory.free(big));
        QCOMPARE(memory.regionCount(), size_t(1));
        QVERIFY(memory.free(e));
        QVERIFY(memory.free(c));
        QCOMPARE(memory.regionCount(), size_t(0));
        QCOMPARE(memory.usedBytes(), size_t(0));
    }

    void refusesWhatItCannotHold()
    {
        SpriteMemory memory(kRegion);
        QCOMPARE(memory.allocate(kRegion + 1), nullptr);
        int onTheStack = 0;
        QVERIFY(!memory.free(&onTheStack));
        QVERIFY(!memory.free(nullptr));
        void* block = memory.allocate(64);
        QVERIFY(memory.free(block));
        QVERIFY(!memory.free(block)); // a second free is refused, not a corruption
    }

    // Two render threads (the window's and a recording's) make and drop sprites at once.
    void threadsShareIt()
    {
        SpriteMemory memory(kRegion);
        // Counts what went wrong: QTest reports from the test's own thread only.
        auto churn = [&memory](unsigned seed) {
            int faults = 0;
            std::mt19937 random(seed);
            std::vector<std::pair<char*, size_t>> held;
            for (int i = 0; i < 20'000; ++i) {
                if (held.size() > 40 || (!held.empty() && random() % 3 == 0)) {
                    const size_t at = random() % held.size();
                    const auto [block, size] = held[at];
                    for (size_t k = 0; k < size; k += 997)
                        faults += block[k] != char(size % 127);
                    faults += !memory.free(block);
                    held.erase(held.begin() + qsizetype(at));
                } else {
                    const size_t size = 1 + random() % 150'000;
                    auto* block = static_cast<char*>(memory.allocate(size));
                    if (!block)
                        return faults + 1;
                    std::memset(block, int(size % 127), size);
                    held.emplace_back(block, size);
                }
            }
            for (const auto& [block, size] : held)
                faults += !memory.free(block);
            return faults;
        };
        int otherFaults = 0;
        std::thread other([&] { otherFaults = churn(2u); });
        const int faults = churn(1u);
        other.join();
        QCOMPARE(faults, 0);
        QCOMPARE(otherFaults, 0);
        QCOMPARE(memory.usedBytes(), size_t(0));
        QCOMPARE(memory.regionCount(), size_t(0));
    }

    void freePagesGoBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory hides the change in resident memory");
#endif
        SpriteMemory memory(size_t(32) << 20);
        void* kept = memory.allocate(4096);
        void* freed = memory.allocate(size_t(24) << 20);
        std::memset(freed, 7, size_t(24) << 20);
        QVERIFY(memory.free(freed));
        const qint64 before = residentBytes();
        memory.releaseFreePages();
        const qint64 after = residentBytes();
        QVERIFY2(before - after > (qint64(16) << 20),
            qPrintable(QStringLiteral("%1 MB resident before, %2 MB after").arg(before >> 20).arg(after >> 20)));
        QCOMPARE(memory.regionCount(), size_t(1)); // kept holds the region
        // The released pages read as new ones.
        auto* again = static_cast<char*>(memory.allocate(size_t(24) << 20));
        QVERIFY(again);
        again[0] = 1;
        QVERIFY(memory.free(again));
        QVERIFY(memory.free(kept));
    }

    // Cached sprites are moved into the shared memory; a copy handed out keeps
    // its pixels after the cache has dropped the sprite.
    void cachedSpritesLiveThere()
    {
        const size_t usedBefore = SpriteMemory::shared().usedBytes();
        SpriteCache cache(1 << 20);
        Sprite sprite;
        sprite.image = QImage(300, 70, QImage::Format_ARGB32_Premultiplied);
        sprite.image.fill(qRgba(10, 20, 30, 255));
        SpriteKey key;
        key.text = QStringLiteral("弾幕ｷﾀ━━━(ﾟ∀ﾟ)━━━!!");
        const Sprite& cached = cache.insert(key, sprite);
        QVERIFY(isInSpriteMemory(cached.image));
        QVERIFY(!isInSpriteMemory(sprite.image));
        QCOMPARE(cached.image, sprite.image);
        QVERIFY(SpriteMemory::shared().usedBytes() > usedBefore);

        QImage held = cached.image;
        cache.clear();
        QCOMPARE(held.pixel(299, 69), qRgba(10, 20, 30, 255));
        QVERIFY(SpriteMemory::shared().usedBytes() > usedBefore);
        held = QImage();
        QCOMPARE(SpriteMemory::shared().usedBytes(), usedBefore);

        // A drawing onto such an image (the overlay's surface is one) changes its own pixels.
        QImage surface = newSpriteImage(QSize(64, 8), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(isInSpriteMemory(surface));
        surface.fill(Qt::transparent);
        surface.setPixel(3, 4, qRgba(255, 0, 0, 255));
        QCOMPARE(surface.pixel(3, 4), qRgba(255, 0, 0, 255));
        QCOMPARE(surface.pixel(4, 4), qRgba(0, 0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestSpriteMemory)
#include "test_sprite_memory.moc"
