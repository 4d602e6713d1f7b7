// The frame throttle, the smoothed playback clock and the extension phase after
// the media's end, driven with a fake monotonic clock and a fake media.
#include "render/overlay_renderer.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>

using namespace lumaflux;
using namespace lumaflux::test;

// Tests the timing of frames through private slots that Qt Test runs by itself; a slot ending in
// _data fills the rows for the slot of the same name. The throttle and clock tests pass times in
// directly as milliseconds, so they need no waiting. The renderer tests set the fake clock and
// media, call onMediaEnded, renderFrame or renderLoop, and read the resulting state back. Every
// test builds its own objects, but the order of calls inside a test matters, because the throttle,
// the smoothed clock and the extension carry state from one call to the next.
class FrameLoopTest : public QObject {
    Q_OBJECT

    // Draw decisions for refreshes every 1000/hz ms, starting at `start`.
    static std::vector<bool> drawPattern(double hz, int refreshes, double start = 1000)
    {
        FrameThrottle throttle;
        std::vector<bool> drawn;
        for (int i = 0; i < refreshes; ++i)
            drawn.push_back(throttle.shouldDraw(start + i * 1000.0 / hz));
        return drawn;
    }

private slots:
    void throttleCapsAt120_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("drawsPerSecond");
        QTest::addColumn<int>("period"); // pattern repeats every `period` refreshes
        QTest::addColumn<int>("drawsPerPeriod");
        QTest::newRow("60 Hz") << 60.0 << 60 << 1 << 1;
        QTest::newRow("120 Hz") << 120.0 << 120 << 1 << 1;
        // Refreshes come 6.94 ms apart and draws are due every 8.33 ms. Refresh 1 at 6.94 is more
        // than 1 ms early and is skipped; refreshes 2 to 5 each pass their due time, and refresh 6
        // at 41.67 starts the cycle again: 5 draws in 6.
        QTest::newRow("144 Hz") << 144.0 << 120 << 6 << 5;
        QTest::newRow("240 Hz") << 240.0 << 120 << 2 << 1;
        QTest::newRow("360 Hz") << 360.0 << 120 << 3 << 1;
    }
    void throttleCapsAt120()
    {
        QFETCH(double, hz);
        QFETCH(int, drawsPerSecond);
        QFETCH(int, period);
        QFETCH(int, drawsPerPeriod);
        // Ten seconds of refreshes: the first second is checked for its exact count, the whole run
        // for drift above the cap, with one draw of slack for the boundary.
        const std::vector<bool> drawn = drawPattern(hz, int(hz) * 10);
        QCOMPARE(std::count(drawn.begin(), drawn.begin() + int(hz), true), drawsPerSecond);
        QVERIFY(std::count(drawn.begin(), drawn.end(), true) <= 1200 + 1);
        for (size_t block = 0; block + size_t(period) <= drawn.size(); block += size_t(period))
            QCOMPARE(std::count(drawn.begin() + long(block), drawn.begin() + long(block) + period, true), drawsPerPeriod);
        if (period > 1) // the first refresh of each cycle draws
            QVERIFY(drawn[0] && drawn[size_t(period)]);
    }

    // A refresh slightly before the due time must still draw, or timer jitter at 120 Hz would drop
    // frames. The due time is 108.33 here: 106.83 is refused and 107.83 accepted.
    void throttleAllowsOneMillisecondEarly()
    {
        FrameThrottle throttle;
        QVERIFY(throttle.shouldDraw(100));
        const double due = throttle.nextFrameTime;
        QCOMPARE(due, 100 + 1000.0 / 120);
        QVERIFY(!throttle.shouldDraw(due - 1.5));
        // A refused refresh must leave the due time alone, or frequent refreshes could push the
        // next draw away.
        QCOMPARE(throttle.nextFrameTime, due);
        QVERIFY(throttle.shouldDraw(due - 0.5));
        // The next due time counts from the previous one, not from the moment of drawing. Counted
        // from the draw, 144 Hz would draw at 0, 13.89 and 27.78 ms, which is 72 frames a second
        // instead of 120.
        QCOMPARE(throttle.nextFrameTime, due + FRAME_INTERVAL);
    }

    // After a stall the frames that were missed, about twelve in 100 ms, must not be made up by
    // drawing at every refresh.
    void throttleRestartsAfterStall()
    {
        FrameThrottle throttle;
        const double step = 1000.0 / 240;
        double t = 1000;
        for (int i = 0; i < 48; ++i, t += step)
            throttle.shouldDraw(t);
        t += 100; // stall
        std::vector<bool> after;
        for (int i = 0; i < 9; ++i, t += step)
            after.push_back(throttle.shouldDraw(t));
        // The stall ends at 1300 with the due time still at 1200. The pattern is that of a due
        // time restarted at 1300: draws at 1300, 1304.17 and 1308.33, then every second refresh.
        // Without a restart all nine would draw.
        const std::vector<bool> expected{true, true, true, false, true, false, true, false, true};
        QCOMPARE(after, expected);
    }

    // The request has to come before the drawing and also on refreshes that draw nothing, since a
    // single pass without it would end the loop. The log hook stands for a drawn frame.
    void renderLoopRequestsNextRefreshFirst()
    {
        CommentStore store;
        FakeMedia media;
        FakeClock clock;
        QStringList calls;
        RendererHooks hooks;
        hooks.requestRefresh = [&] { calls << "refresh"; };
        hooks.updateRealtimeLog = [&](double) { calls << "log"; };
        OverlayRenderer renderer(
            store, media, clock, [] { return ViewerSettings{}; }, hooks);
        renderer.renderLoop(10);
        renderer.renderLoop(11); // not due: still asks for the next refresh
        QCOMPARE(calls, (QStringList{"refresh", "log", "refresh"}));
    }

    void smoothClockFollowsMedia()
    {
        FakeMedia media;
        FrameClock clock;
        media.position = 12.5;
        QCOMPARE(clock.getSmoothVideoTimeMs(media, 100), 12500.0); // paused: the position itself
        // No time of a last frame is kept while paused, so the first running frame starts from the
        // media position instead of adding the length of the pause.
        QVERIFY(!clock.smoothLastPerf());

        media.isPaused = false;
        QCOMPARE(clock.getSmoothVideoTimeMs(media, 200), 12500.0); // first running frame
        QCOMPARE(*clock.smoothLastPerf(), 200.0);

        media.position = 12.51; // in step with the clock: nothing to pull
        QCOMPARE(clock.getSmoothVideoTimeMs(media, 210), 12510.0);

        // The media runs 100 ms ahead: pulled in with a 400 ms time constant.
        media.position = 12.62;
        const double advanced = 12510.0 + 10;
        // The clock first advances by the 10 ms that passed, to 12520, then closes 1 -
        // exp(-10/400), about 2.5 %, of the 100 ms gap, giving about 12522.5.
        const double expected = advanced + (12620.0 - advanced) * (1 - std::exp(-10.0 / 400));
        QCOMPARE(clock.getSmoothVideoTimeMs(media, 220), expected);
    }

    // Small drift is smoothed away, but drift of more than 250 ms in either direction is taken as
    // a jump and the media position is used at once.
    void smoothClockSnapsBeyond250_data()
    {
        QTest::addColumn<double>("drift");
        QTest::addColumn<bool>("snapped");
        QTest::newRow("exactly 250: pulled") << 250.0 << false;
        QTest::newRow("250.5: snapped") << 250.5 << true;
        QTest::newRow("-300: snapped") << -300.0 << true;
    }
    void smoothClockSnapsBeyond250()
    {
        QFETCH(double, drift);
        QFETCH(bool, snapped);
        FakeMedia media;
        media.isPaused = false;
        media.rate = 0; // counts as 1
        FrameClock clock;
        media.position = 10;
        clock.getSmoothVideoTimeMs(media, 0);
        // The clock will have advanced 16 ms to 10016 by the next call, so this puts the media
        // exactly `drift` away from it. At 250 the result is about 10025.8, at 250.5 it is the
        // position itself.
        media.position = (10000 + 16 + drift) / 1000;
        const double result = clock.getSmoothVideoTimeMs(media, 16);
        const double vt = media.position * 1000;
        if (snapped)
            QCOMPARE(result, vt);
        else
            QCOMPARE(result, 10016 + (vt - 10016) * (1 - std::exp(-16.0 / 400)));
    }

    void smoothClockResetsWhenNotRunning_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("seeking") << 0;
        QTest::newRow("ended") << 1;
        QTest::newRow("short of data") << 2;
    }
    // Each row breaks one condition for running and leaves the other two normal, so every
    // condition is shown to reset the clock alone.
    void smoothClockResetsWhenNotRunning()
    {
        QFETCH(int, state);
        FakeMedia media;
        media.isPaused = false;
        FrameClock clock;
        media.position = 1;
        clock.getSmoothVideoTimeMs(media, 0);
        clock.getSmoothVideoTimeMs(media, 50); // runs ahead of a stalled position
        media.isSeeking = state == 0;
        media.isEnded = state == 1;
        // CurrentData is too little for the clock to run on, though it is enough for the picture
        // to be drawn.
        media.ready = state == 2 ? MediaReadiness::CurrentData : MediaReadiness::EnoughData;
        media.position = 3;
        QCOMPARE(clock.getSmoothVideoTimeMs(media, 60), 3000.0);
        // A running clock would also jump to 3000 from nearly two seconds behind, so the cleared
        // frame time is what proves the reset.
        QVERIFY(!clock.smoothLastPerf());
    }

    void maxFinishTime()
    {
        CommentStore store;
        QCOMPARE(getMaxFinishTimeMs(store.comments(), 1), 0.0);
        fillStore(store, {{1000, "abc"}, {5000, "0123456789"}, {-100, ""}});
        // The ten-character comment lasts 4000 ms from 5000. Speed divides the duration but not
        // the start, hence 7000 at speed 2.
        QCOMPARE(getMaxFinishTimeMs(store.comments(), 1), 9000.0);
        QCOMPARE(getMaxFinishTimeMs(store.comments(), 2), 7000.0);
        // Zero and NaN fall back to 1, so a bad setting can't lead to a division by zero or a NaN
        // finish time.
        QCOMPARE(speedFactorFrom(0), 1.0);
        QCOMPARE(speedFactorFrom(std::nan("")), 1.0);
        QCOMPARE(speedFactorFrom(0.5), 0.5);
    }

    void extensionEntryMargin_data()
    {
        QTest::addColumn<double>("finishBeyondEnd");
        QTest::addColumn<double>("durationSeconds");
        QTest::addColumn<bool>("extends");
        QTest::newRow("50 ms: no") << 50.0 << 60.0 << false;
        QTest::newRow("51 ms: yes") << 51.0 << 60.0 << true;
        QTest::newRow("NaN duration counts as 0") << 0.0 << std::nan("") << true;
    }
    // The start is chosen so that the finish lies the given distance past 60000: 50 gives a start
    // of 54050 and a finish of 60050, which is still within the margin.
    void extensionEntryMargin()
    {
        QFETCH(double, finishBeyondEnd);
        QFETCH(double, durationSeconds);
        QFETCH(bool, extends);
        CommentStore store;
        // "a" shows for 6000 ms.
        fillStore(store, {{60000 + finishBeyondEnd - 6000, "a"}});
        FakeMedia media;
        media.length = durationSeconds;
        FakeClock clock;
        clock.now = 777;
        int stops = 0;
        RendererHooks hooks;
        hooks.isRecording = [] { return true; };
        hooks.stopRecording = [&] { ++stops; };
        OverlayRenderer renderer(
            store, media, clock, [] { return ViewerSettings{}; }, hooks);
        renderer.onMediaEnded();
        QCOMPARE(renderer.frameClock().inExtension(), extends);
        // A recording goes on through the extension and stops at the media's end only when there
        // is none.
        QCOMPARE(stops, extends ? 0 : 1);
        if (extends) {
            QCOMPARE(renderer.frameClock().extensionStartReal(), 777.0);
            QCOMPARE(renderer.frameClock().extensionStartVpos(), std::isnan(durationSeconds) ? 0.0 : 60000.0);
        }
    }

    void emptyStoreNeverExtends()
    {
        CommentStore store;
        FakeMedia media;
        media.length = 0;
        FakeClock clock;
        OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
        renderer.onMediaEnded();
        QVERIFY(!renderer.frameClock().inExtension());
    }

    void extensionRunsToLatestFinish()
    {
        CommentStore store;
        // A comment 20 s after the end of a 60 s media.
        fillStore(store, {{80000, "a"}});
        FakeMedia media;
        media.length = 60;
        media.position = 60;
        media.isEnded = true;
        FakeClock clock;
        clock.now = 1000;
        int stops = 0;
        QString timeText;
        double logTime = -1;
        RendererHooks hooks;
        hooks.isRecording = [] { return true; };
        hooks.stopRecording = [&] { ++stops; };
        hooks.setCurrentTimeText = [&](const QString& text) { timeText = text; };
        hooks.updateRealtimeLog = [&](double t) { logTime = t; };
        OverlayRenderer renderer(
            store, media, clock, [] { return ViewerSettings{}; }, hooks);
        renderer.onMediaEnded();
        QVERIFY(renderer.frameClock().inExtension());

        // Extension time is the media's end plus the real time since onMediaEnded: 60000 + 21000.
        clock.now = 1000 + 21000; // extension clock 81000: the comment runs
        renderer.renderFrame();
        QCOMPARE(renderer.lastFrameTimeMs(), 81000.0);
        QCOMPARE(logTime, 81000.0);
        QCOMPARE(timeText, QStringLiteral("01:21"));
        QCOMPARE(renderer.commentPass().drawnCount(), 1);
        QCOMPARE(stops, 0);

        clock.now = 1000 + 26500; // past the finish at 86000
        renderer.renderFrame();
        // The clock would stand at 86500, but the last frame is held to the latest finish. That
        // same frame leaves the extension and stops the recording, once.
        QCOMPARE(renderer.lastFrameTimeMs(), 86000.0);
        QVERIFY(!renderer.frameClock().inExtension());
        QCOMPARE(stops, 1);

        clock.now += 10; // back on the media position, at its end
        renderer.renderFrame();
        QCOMPARE(renderer.lastFrameTimeMs(), 60000.0);
    }

    void fasterSpeedOrPlayEndsExtension()
    {
        CommentStore store;
        fillStore(store, {{58000, "a"}}); // finishes at 64000, or 61000 at speed 2
        FakeMedia media;
        media.length = 60;
        FakeClock clock;
        ViewerSettings settings;
        // Settings are captured by reference, so the speed changed below reaches the next frame.
        OverlayRenderer renderer(store, media, clock, [&] { return settings; });
        renderer.onMediaEnded();
        QVERIFY(renderer.frameClock().inExtension());
        clock.now = 2000; // extension clock 62000
        renderer.renderFrame();
        QVERIFY(renderer.frameClock().inExtension());
        settings.commentSpeed = 2;
        clock.now = 2010;
        renderer.renderFrame();
        QVERIFY(!renderer.frameClock().inExtension());
        // The finish is worked out anew for each frame: at speed 2 it drops to 61000, already
        // behind the extension clock at 62010, so the extension ends there.
        QCOMPARE(renderer.lastFrameTimeMs(), 61000.0);

        renderer.onMediaEnded();
        QVERIFY(renderer.frameClock().inExtension());
        renderer.onMediaPlay();
        QVERIFY(!renderer.frameClock().inExtension());
    }

    void pictureDrawnOnlyWithCurrentData()
    {
        CommentStore store;
        FakeMedia media;
        FakeClock clock;
        OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
        media.ready = MediaReadiness::Metadata;
        renderer.renderFrame();
        QCOMPARE(media.pictureDraws, 0);
        // The surface is cleared even when there is no picture to draw, so no old frame stays
        // visible.
        QCOMPARE(renderer.surface().pixel(10, 10), 0u); // cleared, transparent
        media.ready = MediaReadiness::CurrentData;
        renderer.renderFrame();
        QCOMPARE(media.pictureDraws, 1);
        QCOMPARE(QColor(renderer.surface().pixel(10, 10)), media.picture);
    }
};

int main(int argc, char** argv)
{
    // Must exist before the tests run, since drawing text needs Qt's font system.
    QGuiApplication app(argc, argv);
    FrameLoopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_frame_loop.moc"
