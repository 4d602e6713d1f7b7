// What the viewer's display settings do to the picture: the area keeps scrolling comments in the upper lanes; the opacity
// fades the comments, not the picture; the cap leaves comments off for good;
// the offset shows every comment that much later, drawn, logged and read out.
#include "render/frame_composer.h"
#include "render/overlay_renderer.h"
#include "render/snapshot.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

class BlackPicture final : public PictureSource {
public:
    QSize naturalSize() const override { return QSize(640, 360); }
    double duration() const override { return 60; }
    bool seek(double) override { return true; }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        QPainter p(&target);
        p.fillRect(rect, Qt::black);
    }
};

// A storm: many comments in one second, a mix of Japanese, emoji and Latin.
std::vector<CommentSpec> storm(int count, double fromMs = 0, double spanMs = 1000)
{
    static const QStringList bodies{QStringLiteral("弾幕コメント"), QStringLiteral("草ｗｗｗ 👍🏽"),
        QStringLiteral("🏳️‍🌈 きれい"), QStringLiteral("hello world"), QStringLiteral("(*´▽`*) かわいい")};
    std::vector<CommentSpec> specs;
    for (int i = 0; i < count; ++i)
        specs.push_back({fromMs + spanMs * i / count, bodies[i % bodies.size()] + QString::number(i)});
    return specs;
}

// The lowest row with a pixel brighter than the black picture, -1 if none.
int lowestInkRow(const QImage& frame)
{
    for (int y = frame.height() - 1; y >= 0; --y)
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, y)) > 24)
                return y;
    return -1;
}

int brightest(const QImage& frame)
{
    int most = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            most = std::max(most, qGray(frame.pixel(x, y)));
    return most;
}

QImage snapshotWith(const std::vector<CommentSpec>& specs, const CommentDisplay& display, double atSeconds)
{
    CommentStore store;
    fillStore(store, specs);
    BlackPicture picture;
    ViewerSettings settings;
    settings.display = display;
    return renderSnapshot(picture, store, settings, atSeconds);
}

} // namespace

class CommentDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void namesRangesAndLanes()
    {
        for (const QString& name : displayAreaNames())
            QCOMPARE(displayAreaName(*displayAreaFromName(name)), name);
        QVERIFY(!displayAreaFromName(u"lower-half"));
        // The share of the lanes, from the top, never none.
        QCOMPARE(lanesInArea(10, DisplayArea::Whole), 10);
        QCOMPARE(lanesInArea(10, DisplayArea::UpperThreeQuarters), 7);
        QCOMPARE(lanesInArea(10, DisplayArea::UpperHalf), 5);
        QCOMPARE(lanesInArea(10, DisplayArea::UpperQuarter), 2);
        QCOMPARE(lanesInArea(3, DisplayArea::UpperQuarter), 1);
        QCOMPARE(lanesInArea(1, DisplayArea::UpperHalf), 1);
        QCOMPARE(boundedOpacityPercent(3), 10);
        QCOMPARE(boundedOpacityPercent(120), 100);
        QCOMPARE(boundedOpacityPercent(std::nan("")), 100);
        QCOMPARE(boundedMaxOnScreen(-1), 0);
        QCOMPARE(boundedMaxOnScreen(1e9), kMaxOnScreenLimit);
        QCOMPARE(boundedOffsetSeconds(1.26), 1.3);
        QCOMPARE(boundedOffsetSeconds(-0.04), 0.0);
        QVERIFY(!std::signbit(boundedOffsetSeconds(-0.04)));
        QCOMPARE(boundedOffsetSeconds(-75), -60.0);
        QCOMPARE(boundedOffsetSeconds(std::numeric_limits<double>::infinity()), 60.0);
        QCOMPARE(boundedOffsetSeconds(std::nan("")), 0.0);
    }

    void theAreaKeepsScrollingCommentsInItsLanes_data()
    {
        QTest::addColumn<int>("area");
        QTest::newRow("upper 3/4") << int(DisplayArea::UpperThreeQuarters);
        QTest::newRow("upper half") << int(DisplayArea::UpperHalf);
        QTest::newRow("upper 1/4") << int(DisplayArea::UpperQuarter);
    }
    void theAreaKeepsScrollingCommentsInItsLanes()
    {
        QFETCH(int, area);
        CommentDisplay display;
        display.area = DisplayArea(area);
        CommentStore store;
        fillStore(store, storm(80));
        BlackPicture picture;
        ViewerSettings settings;
        settings.display = display;
        const QImage frame = renderSnapshot(picture, store, settings, 1.5);
        const int areaBottom = int(360 * displayAreaShare(display.area));
        QVERIFY2(lowestInkRow(frame) < areaBottom, qPrintable(QString::number(lowestInkRow(frame))));
        const int lanes = lanesInArea(computeFrameGeometry(QRectF(0, 0, 640, 360), 5).totalLanes, display.area);
        int deepest = -1;
        for (const Comment& c : store.comments())
            deepest = std::max(deepest, c.assignedLane);
        QCOMPARE(deepest, lanes - 1); // the storm fills every lane of the area, and no other
        // The whole picture is used without the setting.
        QVERIFY(lowestInkRow(snapshotWith(storm(80), CommentDisplay{}, 1.5)) > areaBottom);
    }

    // Over a black picture, white comments at 50 % are half as bright; the
    // picture itself keeps its colour.
    void theOpacityFadesTheCommentsOnly()
    {
        CommentDisplay half;
        half.opacityPercent = 50;
        const std::vector<CommentSpec> one{{0, QStringLiteral("半透明のコメント")}};
        const QImage full = snapshotWith(one, CommentDisplay{}, 1.0);
        const QImage faded = snapshotWith(one, half, 1.0);
        QCOMPARE(brightest(full), 255);
        QVERIFY2(std::abs(brightest(faded) - 128) <= 2, qPrintable(QString::number(brightest(faded))));
        QCOMPARE(faded.pixel(0, 359), full.pixel(0, 359)); // the picture, where no comment is
        QCOMPARE(qAlpha(faded.pixel(320, 180)), 255);
    }

    // Beyond the cap, comments coming into view are dropped and never come
    // back, even once there is room again; without a cap all show.
    void theCapDropsCommentsForGood()
    {
        CommentStore store;
        fillStore(store, storm(40));
        FakeMedia media;
        media.size = QSize(640, 360);
        media.isPaused = false;
        FakeClock clock;
        ViewerSettings settings;
        settings.display.maxOnScreen = 12;
        OverlayRenderer renderer(store, media, clock, [&] { return settings; });
        renderer.overlaySurface().resizeCanvas(QSize(640, 360), QSize(640, 360));
        int most = 0;
        for (double t = 0; t <= 12000; t += 50) {
            clock.now = t;
            media.position = t / 1000;
            renderer.renderFrame();
            most = std::max(most, renderer.commentPass().drawnCount());
        }
        QCOMPARE(most, 12);
        int shown = 0;
        for (const Comment& c : store.comments())
            shown += c.hasLane() ? 1 : 0;
        QCOMPARE(shown, 12); // the first twelve, none queued behind them
        QVERIFY(store.comments()[11].hasLane() && !store.comments()[12].hasLane());

        // A new cap decides afresh: played again, more come into view.
        settings.display.maxOnScreen = 0;
        for (Comment& c : store.commentsForRenderer())
            c.assignedLane = -1;
        clock.now = media.position = 0;
        renderer.frameClock().reset();
        renderer.resetLaneState();
        renderer.renderFrame();
        for (double t = 0; t <= 1500; t += 50) {
            clock.now = t;
            media.position = t / 1000;
            renderer.renderFrame();
        }
        QCOMPARE(renderer.commentPass().drawnCount(), 40);
    }

    // A snapshot at 5 s with the comments 2 s later is the snapshot at 3 s.
    void theOffsetShowsCommentsLater()
    {
        CommentDisplay later;
        later.offsetSeconds = 2;
        const auto specs = storm(30, 500);
        QCOMPARE(snapshotWith(specs, later, 5.0), snapshotWith(specs, CommentDisplay{}, 3.0));
        CommentDisplay earlier;
        earlier.offsetSeconds = -1.5;
        QCOMPARE(snapshotWith(specs, earlier, 1.0), snapshotWith(specs, CommentDisplay{}, 2.5));
    }

    // The chat and the read-out follow the same clock as the picture.
    void theOffsetMovesTheChatAndTheReadOut()
    {
        CommentStore store;
        fillStore(store, {{1000, QStringLiteral("読み上げ")}});
        FakeMedia media;
        media.size = QSize(640, 360);
        FakeClock clock;
        ViewerSettings settings;
        settings.display.offsetSeconds = 2.5;
        double loggedAt = -1;
        QStringList spoken;
        RendererHooks hooks;
        hooks.updateRealtimeLog = [&](double ms) { loggedAt = ms; };
        hooks.speak = [&](QStringView body) { spoken << body.toString(); };
        OverlayRenderer renderer(
            store, media, clock, [&] { return settings; }, std::move(hooks));
        renderer.overlaySurface().resizeCanvas(QSize(640, 360), QSize(640, 360));
        media.position = 2.0; // paused: the frame time is the media's
        renderer.renderFrame();
        QCOMPARE(loggedAt, -500.0);
        QVERIFY(spoken.isEmpty());
        media.position = 3.55;
        renderer.renderFrame();
        QCOMPARE(loggedAt, 1050.0);
        QCOMPARE(spoken, QStringList{QStringLiteral("読み上げ")});
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    CommentDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_comment_display.moc"
