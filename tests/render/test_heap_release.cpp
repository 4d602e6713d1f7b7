// The heap's freed pages go back to the system when released: the sprite
// cache's churn leaves free blocks between the sprites it keeps, which the
// allocator would otherwise keep resident.
#include "render/heap_release.h"

#include "resident_memory.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lumaflux;
using lumaflux::test::residentBytes;

class TestHeapRelease : public QObject {
    Q_OBJECT
private slots:
    void freedBlocksBetweenKeptOnesGoBack()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("only glibc's own allocator keeps freed pages");
#else
        // Blocks of a short comment's sprite size, each followed by a small
        // block that stays, as evicted sprites lie between kept ones.
        constexpr int kBlocks = 2000;
        constexpr size_t kBlock = 40 * 1024;
        std::vector<char*> evicted;
        std::vector<char*> kept;
        volatile char sink = 0;
        for (int i = 0; i < kBlocks; ++i) {
            evicted.push_back(static_cast<char*>(std::malloc(kBlock)));
            std::memset(evicted.back(), i, kBlock);
            sink = sink + evicted.back()[kBlock - 1];
            kept.push_back(static_cast<char*>(std::malloc(64)));
        }
        for (char* block : evicted)
            std::free(block);
        const qint64 before = residentBytes();
        releaseFreedHeapPages();
        const qint64 after = residentBytes();
        for (char* block : kept)
            std::free(block);
        QVERIFY(before > 0);
        QVERIFY2(before - after > qint64(kBlocks * kBlock / 2),
            qPrintable(QStringLiteral("%1 MB resident before, %2 MB after").arg(before >> 20).arg(after >> 20)));
#endif
    }
};

QTEST_GUILESS_MAIN(TestHeapRelease)
#include "test_heap_release.moc"
