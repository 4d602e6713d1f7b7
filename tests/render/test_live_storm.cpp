// The live drawing path as the window runs it under a comment storm: the
// frame's making allowance is used up from the first frame, so bursts are drawn
// from character pieces and stand-in glows while sprites are made, evicted and
// remade. Built and run under AddressSanitizer too, where a reference kept
// into a table that a later call changes shows up at once.
#include "comments/comment_import.h"
#include "render/comment_pass.h"
#include "render/emoji_fallback.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// A busy thread: 1,200 comments in 9 s of Japanese, kaomoji, emoji with skin
// tones, ZWJ sequences, flags and keycaps, long bodies and commands of every kind.
void loadStorm(CommentStore& store)
{
    QFile file(QStringLiteral(STORM_COMMENTS));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ImportContext context = defaultImportContext();
    ImportResult imported = importCommentFile(file.readAll(), context);
    QVERIFY(imported.batch);
    store.replaceAll(std::move(*imported.batch));
    QCOMPARE(store.size(), size_t(1200));
}

bool hasInk(const QImage& frame, QColor background)
{
    const QRgb bg = background.rgba();
    for (int y = 0; y < frame.height(); y += 3) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            if (row[x] != bg)
                return true;
    }
    return false;
}

} // namespace

class LiveStormTest : public QObject {
    Q_OBJECT
private slots:
    // Every effect in turn, a frame each, at 30 frames a second through the
    // storm: pieces and stand-in glows are used; the small cache evicts
    // sprites in the middle of frames.
    void everyEffectUnderAStormWithNoMakingAllowance_data()
    {
        QTest::addColumn<qsizetype>("cacheBytes"); // MiB
        QTest::addColumn<qsizetype>("ceilingBytes");
        QTest::addColumn<bool>("pastBudget"); // the screen's sprites need more than the budget
        QTest::newRow("roomy cache") << qsizetype(512) << qsizetype(1536) << false;
        QTest::newRow("cache evicting within frames") << qsizetype(40) << qsizetype(0) << false;
        QTest::newRow("the screen's sprites kept past the budget") << qsizetype(8) << qsizetype(40) << true;
    }
    void everyEffectUnderAStormWithNoMakingAllowance()
    {
        QFETCH(qsizetype, cacheBytes);
        QFETCH(qsizetype, ceilingBytes);
        QFETCH(bool, pastBudget);
        CommentStore store;
        loadStorm(store);
        CommentPass pass;
        pass.painter().setBuildBudgetMs(0);
        pass.painter().cache().setByteBudget(size_t(cacheBytes) << 20);
        pass.painter().cache().setWorkingSetCeiling(size_t(ceilingBytes) << 20);
        int releases = 0;
        pass.painter().setReleaseFreedMemory([&releases] { ++releases; });
        const SpriteCache& cache = pass.painter().cache();
        const QColor background(30, 60, 90);
        const int frames = 300;
        int piecedFrames = 0;
        int inkedFrames = 0;
        size_t mostBytes = 0;
        for (int f = 0; f < frames; ++f) {
            const auto effect = TextEffect(f % 15);
            const QImage frame = passFrame(pass, store, effect, f * 1000.0 / 30, background);
            piecedFrames += pass.painter().piecedThisFrame() > 0 ? 1 : 0;
            inkedFrames += hasInk(frame, background) ? 1 : 0;
            mostBytes = std::max(mostBytes, cache.bytes());
        }
        QVERIFY2(piecedFrames > frames / 4, qPrintable(QString::number(piecedFrames)));
        QVERIFY(inkedFrames >= frames - 2); // the first frame or two may come before any comment is due
        QVERIFY2(mostBytes <= cache.byteLimit(), qPrintable(QString::number(mostBytes)));
        QCOMPARE(mostBytes > cache.byteBudget(), pastBudget);
        QVERIFY2(cacheBytes > 100 || cache.evictions() > 100, qPrintable(QString::number(cache.evictions())));
        // The heap's freed pages go back once for each quarter of the budget
        // evicted (counted at frame ends), and never while nothing is evicted.
        const size_t quarter = cache.byteBudget() / 4;
        QCOMPARE(releases == 0, cache.evictedBytes() < quarter);
        QVERIFY2(size_t(releases) <= cache.evictedBytes() / quarter,
            qPrintable(QStringLiteral("%1 releases for %2 bytes evicted").arg(releases).arg(cache.evictedBytes())));
        QVERIFY(size_t(releases) * 2 >= cache.evictedBytes() / quarter);
    }

    // Once the storm is paused, the hurried path settles on exactly the frame
    // that unhurried drawing gives.
    void aPausedStormSettlesOnTheExactFrame()
    {
        CommentStore store;
        loadStorm(store);
        CommentPass unhurried;
        unhurried.painter().setBuildBudgetMs(1e9);
        const QColor background(30, 60, 90);
        const QImage exact = passFrame(unhurried, store, TextEffect::None, 3200, background);
        CommentPass hurried;
        hurried.painter().setBuildBudgetMs(0);
        for (int f = 0; f < 90; ++f)
            passFrame(hurried, store, TextEffect(f % 15), f * 1000.0 / 30, background);
        QImage settled;
        for (int i = 0; i < 400; ++i) {
            settled = passFrame(hurried, store, TextEffect::None, 3200, background);
            if (hurried.painter().piecedThisFrame() == 0)
                break;
        }
        QCOMPARE(hurried.painter().piecedThisFrame(), 0);
        QCOMPARE(differingShare(settled, exact, 0), 0.0);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    preferColourEmojiFallback(); // emoji faces as the program picks them
    LiveStormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_live_storm.moc"
