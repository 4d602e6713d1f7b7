// Fitting the picture into the stage, the per-frame geometry, the visible
// window and the lane allocation of scrolling and fixed comments.
#include "comments/comment_rules.h"
#include "render/colour_glyphs.h"
#include "render/comment_pass.h"
#include "render/overlay_renderer.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

class GeometryLanesTest : public QObject {
    Q_OBJECT

private slots:
    void frameGeometry_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("fixedStep");
        QTest::addColumn<int>("stroke");
        QTest::newRow("850x478") << QSize(850, 478) << 34 << 42 << 9 << 38 << 30 << 40 << 5;
        QTest::newRow("1280x720") << QSize(1280, 720) << 51 << 63 << 10 << 57 << 45 << 60 << 8;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 77 << 95 << 9 << 86 << 68 << 91 << 11;
        QTest::newRow("640x360") << QSize(640, 360) << 26 << 32 << 9 << 29 << 23 << 31 << 4;
        QTest::newRow("300x150") << QSize(300, 150) << 12 << 16 << 8 << 13 << 11 << 14 << 2;
        QTest::newRow("1x1") << QSize(1, 1) << 12 << 16 << 1 << 0 << 0 << 12 << 1;
    }
    void frameGeometry()
    {
        QFETCH(QSize, picture);
        QFETCH(int, font);
        QFETCH(int, lane);
        QFETCH(int, lanes);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, fixedStep);
        QFETCH(int, stroke);
        const FrameGeometry g = computeFrameGeometry(QRectF(QPointF(0, 0), picture), 5);
        QCOMPARE(g.scaleRatio, picture.width() / 850.0);
        QCOMPARE(g.effectiveFontSize, font);
        QCOMPARE(g.laneHeight, lane);
        QCOMPARE(g.totalLanes, lanes);
        QCOMPARE(g.topPadding, top);
        QCOMPARE(g.bottomPadding, bottom);
        QCOMPARE(g.effectiveFontSize + g.fixedRowGap, fixedStep);
        QCOMPARE(g.strokeW, stroke);
        QCOMPARE(g.safeMargin, 30 * g.scaleRatio);
    }

    void fitting_data()
    {
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("box");
        QTest::newRow("wide video, bars above and below")
            << QSize(1000, 700) << QSize(1920, 1080) << QRect(0, 69, 1000, 563);
        QTest::newRow("4:3 video, bars at the sides") << QSize(1000, 562) << QSize(640, 480) << QRect(126, 0, 749, 562);
        QTest::newRow("same aspect fills the stage") << QSize(1280, 720) << QSize(1920, 1080) << QRect(0, 0, 1280, 720);
    }
    void fitting()
    {
        QFETCH(QSize, stage);
        QFETCH(QSize, video);
        QFETCH(QRect, box);
        OverlaySurface surface;
        QVERIFY(surface.resizeCanvas(stage, video));
        QCOMPARE(surface.frameBox(), box);
        QCOMPARE(surface.image().size(), box.size());
        QCOMPARE(surface.getVideoDrawBox(), QRectF(QPointF(0, 0), box.size()));
        QVERIFY(!surface.resizeCanvas(stage, video)); // unchanged size: not set again
    }

    void fittingStopsWithoutSizes()
    {
        OverlaySurface surface;
        QCOMPARE(surface.image().size(), QSize(300, 150));
        QVERIFY(!surface.fitted());
        QVERIFY(!surface.resizeCanvas(QSize(800, 450), QSize()));
        QVERIFY(!surface.resizeCanvas(QSize(0, 450), QSize(640, 360)));
        QCOMPARE(surface.image().size(), QSize(300, 150));
        surface.resizeCanvas(QSize(800, 450), QSize(640, 360));
        QVERIFY(!surface.resizeCanvas(QSize(0, 0), QSize(640, 360)));
        QCOMPARE(surface.frameBox(), QRect(0, 0, 800, 450));
        QCOMPARE(surface.image().size(), QSize(800, 450));
    }

    void scrollingLanes()
    {
        const QRectF box(0, 0, 850, 478);
        const FrameGeometry g = computeFrameGeometry(box, 5);
        LaneAllocator lanes;
        // First comment: 4000 ms, 170 px wide; it moves (850 + 170) / 4000 px per ms.
        QCOMPARE(lanes.allocateNaka(1000, 4000, 170, box, g), 0);
        // Its right end + 30 px clears the right edge after (170 + 30) / 0.255 = 784.3 ms.
        QCOMPARE(lanes.allocateNaka(1700, 4000, 100, box, g), 1);
        QCOMPARE(lanes.allocateNaka(1000 + 785, 4000, 100, box, g), 0);
        // A lane whose last comment finishes exactly now is free.
        LaneAllocator fresh;
        fresh.allocateNaka(0, 2000, 5000, box, g);
        QCOMPARE(fresh.allocateNaka(2000, 2000, 10, box, g), 0);
        QCOMPARE(fresh.laneLastCommentMap().at(0).finishTimeMs, 4000.0);
        QCOMPARE(fresh.laneLastCommentMap().at(0).width, 10.0);
    }

    void allLanesBlocked()
    {
        const QRectF box(0, 0, 850, 478); // 9 lanes
        const FrameGeometry g = computeFrameGeometry(box, 5);
        LaneAllocator lanes;
        // Lanes 0..8 taken by wide comments; lanes 3 and 5 began earliest (at 100).
        for (int lane = 0; lane < 9; ++lane) {
            const double start = (lane == 3 || lane == 5) ? 100 : 500 + lane;
            QCOMPARE(lanes.allocateNaka(start, 6000, 2000, box, g), lane);
        }
        QCOMPARE(lanes.allocateNaka(600, 6000, 50, box, g), 3);
        // Lane 3 now began at 600; lane 5 is the earliest.
        QCOMPARE(lanes.allocateNaka(601, 6000, 50, box, g), 5);
    }

    // A comment placed before it is measured gets the lane that its width
    // would give, and is measured only when a clearance test depends on it:
    // not when the next comment begins with it or a few ms after it.
    void unmeasuredWidthsGiveTheSameLanes()
    {
        const QRectF box(0, 0, 850, 478); // 9 lanes
        const FrameGeometry g = computeFrameGeometry(box, 5);
        const QFont font = QFont(QStringLiteral("sans-serif"));
        const QStringList texts{QStringLiteral("弾幕きたあああ"),
            QStringLiteral("👍🏽🇯🇵 ｷﾀ━(ﾟ∀ﾟ)━!"),
            QStringLiteral("長いコメントとても長いコメントとても長いコメント"), QStringLiteral("草")};
        // Start times: a pile at one instant, a few ms apart, then later ones
        // that catch lanes clearing (or not) at their widths.
        const std::vector<double> starts{
            1000, 1000, 1000, 1003, 1008, 1000 + 1000, 1000 + 1400, 1000 + 2500, 1000 + 2500, 5000, 5001, 5030, 9000};
        LaneAllocator measured;
        LaneAllocator unmeasured;
        int measuring = 0;
        unmeasured.setMeasure([&](const QFont& f, const QString& text) {
            ++measuring;
            return measureTextWidth(f, text);
        });
        for (int round = 0; round < 30; ++round) {
            for (size_t i = 0; i < starts.size(); ++i) {
                const QString& text = texts[(i + size_t(round)) % texts.size()];
                const double start = starts[i] + round * 10000;
                const double duration = getDuration(text) * 1000;
                const int lane = measured.allocateNaka(start, duration, measureTextWidth(font, text), box, g);
                QCOMPARE(unmeasured.allocateNaka(start, duration, UnmeasuredText{font, text}, box, g), lane);
                if (round == 0 && i == 4)
                    QCOMPARE(measuring, 0); // the pile at 1000 needs no width; later comments do
            }
        }
        QVERIFY(measuring > 0);
        // A width learnt from the drawing is not measured again.
        LaneAllocator learning;
        learning.setMeasure([&](const QFont&, const QString&) {
            ++measuring;
            return 0.0;
        });
        measuring = 0;
        learning.allocateNaka(0, 4000, UnmeasuredText{font, texts[0]}, box, g);
        learning.learnWidth(0, 0, font, texts[0], 400);
        QCOMPARE(learning.laneLastCommentMap().at(0).width, 400.0);
        QCOMPARE(learning.allocateNaka(1000, 4000, 100, box, g), 1); // 400 + 30 px not cleared after 1 s
        QCOMPARE(measuring, 0);
    }

    void fixedRows()
    {
        LaneAllocator lanes;
        for (int expected : {0, 1, 2, 0})
            QCOMPARE(lanes.allocateUe(1000, 3000), expected);
        for (int expected : {0, 1, 2, 0})
            QCOMPARE(lanes.allocateShita(1000, 3000), expected);
        QCOMPARE(lanes.allocateUe(4000, 3000), 0); // row 0 finished exactly now
        lanes.resetLaneState();
        QVERIFY(lanes.ueLastCommentMap().empty());
        QVERIFY(lanes.shitaLastCommentMap().empty());
        QVERIFY(lanes.laneLastCommentMap().empty());
    }

    // The comment pass over a store: visibility window, lanes kept for life.
    void passWindowAndLanesForLife()
    {
        CommentStore store;
        fillStore(store, {{1000, "first"}, {1100, "second"}, {1500.5, "later"}, {2000, "ue", {"ue"}}});
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        const QRectF box(0, 0, 850, 478);

        pass.run(painter, store.commentsForRenderer(), 1500, box, settings);
        // 1500.5 lies inside the window (below t + 1) but is not yet visible.
        QCOMPARE(pass.drawnCount(), 2);
        std::span<Comment> c = store.commentsForRenderer();
        QCOMPARE(c[0].assignedLane, 0);
        QCOMPARE(c[1].assignedLane, 1);
        QCOMPARE(c[2].assignedLane, -1);

        // A reset forgets the lanes' occupants but not the comments' lanes.
        pass.lanes().resetLaneState();
        pass.run(painter, store.commentsForRenderer(), 2000, box, settings);
        QCOMPARE(c[0].assignedLane, 0);
        QCOMPARE(c[1].assignedLane, 1);
        QCOMPARE(c[2].assignedLane, 0); // over the still running first comment
        QCOMPARE(c[3].assignedLane, 0); // its own family: top row 0

        // A seek back draws the earlier comments in their old lanes again.
        pass.run(painter, store.commentsForRenderer(), 1200, box, settings);
        QCOMPARE(c[1].assignedLane, 1);
        QCOMPARE(pass.lanes().laneLastCommentMap().size(), size_t(1));
    }

    void visibleUntilTheEndInclusive()
    {
        CommentStore store;
        fillStore(store, {{0, "abcde"}});
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        settings.commentSpeed = 0.5; // 6 s at half speed: 12000 ms, the longest window
        pass.run(painter, store.commentsForRenderer(), 12000, QRectF(0, 0, 850, 478), settings);
        QCOMPARE(pass.drawnCount(), 1);
        pass.run(painter, store.commentsForRenderer(), 12000.5, QRectF(0, 0, 850, 478), settings);
        QCOMPARE(pass.drawnCount(), 0);
    }

    // Base positions, read off the drawn pixels of a one-character comment.
    void basePositions()
    {
        CommentStore store;
        fillStore(store, {{0, "I"}, {0, "I", {"ue"}}, {0, "I", {"ue"}}, {0, "I", {"shita", "big"}}});
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        pass.run(painter, store.commentsForRenderer(), 1500, QRectF(0, 0, 850, 478), settings);
        painter.end();
        std::span<Comment> c = store.commentsForRenderer();
        QCOMPARE(c[1].assignedLane, 0);
        QCOMPARE(c[2].assignedLane, 1);
        QCOMPARE(c[3].assignedLane, 0);
        // Lowest painted row of each comment's outline: near its baseline
        // (an "I" has no descender), plus half the 5 px outline.
        auto lowestRowNear = [&](int column) {
            for (int y = image.height() - 1; y >= 0; --y)
                if (qAlpha(image.pixel(column, y)) > 128)
                    return y;
            return -1;
        };
        auto lowestRowBetween = [&](int column, int from, int to) {
            int found = -1;
            for (int y = from; y <= to; ++y)
                if (qAlpha(image.pixel(column, y)) > 128)
                    found = y;
            return found;
        };
        // The centred fixed comments stand at x = (850 - w) / 2: column 425 is inside them.
        const int bottomBaseline = 478 - 30;
        QVERIFY(std::abs(lowestRowNear(425) - (bottomBaseline + 2)) <= 1);
        QVERIFY(std::abs(lowestRowBetween(425, 0, 46) - (38 + 2)) <= 1);        // ue row 0
        QVERIFY(std::abs(lowestRowBetween(425, 47, 100) - (38 + 40 + 2)) <= 1); // ue row 1: step 34 + 6
        // Scrolling "I" a quarter of its way (elapsed 1500 of 6000): x = 850 - (850 + w) / 4.
        const double w = c[0]._wCacheVal;
        const int mid = int(850 - (850 + w) / 4 + w / 2);
        QVERIFY(std::abs(lowestRowBetween(mid, 0, 46) - (38 + 2)) <= 1);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    GeometryLanesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_geometry_lanes.moc"
