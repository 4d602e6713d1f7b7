// The snapshot: the frame composed after replaying playback from the start
// over a flat picture.
#include "comments/comment_import.h"
#include "render/snapshot.h"
#include "render_test_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

class FlatPicture final : public PictureSource {
public:
    QSize naturalSize() const override { return size; }
    double duration() const override { return length; }
    bool seek(double seconds) override
    {
        seekedTo = seconds;
        return hasPicture;
    }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        QPainter p(&target);
        p.fillRect(rect, color);
    }
    QSize size = QSize(640, 360);
    double length = 60;
    QColor color = QColor(0, 128, 64);
    bool hasPicture = true;
    double seekedTo = -1;
};

} // namespace

class SnapshotTest : public QObject {
    Q_OBJECT

private slots:
    // Lanes come from replaying playback: B was placed while A still blocked lane 0.
    void replayPlacesCommentsAsPlaybackWould()
    {
        CommentStore store;
        fillStore(store, {{0, "AAAAAAAAAAAAAAAAAAAA"}, {1000, "B"}});
        FlatPicture picture;
        const QImage frame = renderSnapshot(picture, store, ViewerSettings{}, 3.5);
        QCOMPARE(frame.size(), QSize(640, 360));
        QCOMPARE(picture.seekedTo, 3.5);
        QCOMPARE(store.comments()[0].assignedLane, 0);
        QCOMPARE(store.comments()[1].assignedLane, 1);
        QCOMPARE(QColor(frame.pixel(2, 2)), picture.color);
        QCOMPARE(qAlpha(frame.pixel(2, 2)), 255);
        // A has ended (3 s of display); B stands on lane 1: baseline 29 + 32 at 640 px.
        bool inkOnLane1 = false;
        for (int x = 0; x < 640; ++x)
            for (int y = 40; y < 64; ++y)
                inkOnLane1 |= QColor(frame.pixel(x, y)) == QColor(Qt::white);
        QVERIFY(inkOnLane1);
        for (int x = 0; x < 640; ++x)
            for (int y = 0; y < 30; ++y)
                QVERIFY(QColor(frame.pixel(x, y)) != QColor(Qt::white));
    }

    // Long after the video's end and the last comment's end nothing moves: the
    // frame there is the one a full replay gives, and it comes without
    // replaying up to the moment (1e300 s would never end).
    void farPastTheEndIsTheSettledFrame_data()
    {
        QTest::addColumn<double>("videoLength");
        QTest::addColumn<double>("commentAtMs");
        QTest::addColumn<double>("settledAt"); // a moment after everything ended, replayed in full
        QTest::addColumn<double>("farAt");
        QTest::newRow("comments in the first seconds of a minute") << 60.0 << 1000.0 << 62.0 << 1e300;
        QTest::newRow("a comment after the video's end") << 10.0 << 30000.0 << 40.0 << 1e12;
        QTest::newRow("video of unknown length") << std::nan("") << 5000.0 << 15.0 << 1e6;
        QTest::newRow("endless video") << std::numeric_limits<double>::infinity() << 5000.0 << 15.0 << 1e300;
    }
    void farPastTheEndIsTheSettledFrame()
    {
        QFETCH(double, videoLength);
        QFETCH(double, commentAtMs);
        QFETCH(double, settledAt);
        QFETCH(double, farAt);
        const std::vector<CommentSpec> comments{{0, "最初のコメント(｀・ω・´)"},
            {commentAtMs, "👨‍👩‍👧‍👦🇯🇵👋🏽 おわり", {"big"}}};
        FlatPicture picture;
        picture.length = videoLength;

        CommentStore replayed;
        fillStore(replayed, comments);
        FrameComposer composer(picture, replayed, ViewerSettings{});
        const QImage settled = composer.composeAt(settledAt).copy();

        CommentStore store;
        fillStore(store, comments);
        const QImage far = renderSnapshot(picture, store, ViewerSettings{}, farAt);
        QCOMPARE(picture.seekedTo, farAt); // the picture of the moment asked for
        QCOMPARE(far, settled);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(store.comments()[i].assignedLane, replayed.comments()[i].assignedLane);
    }

    void fittedIntoRequestedSize()
    {
        CommentStore store;
        FlatPicture picture;
        picture.size = QSize(640, 480); // 4:3 into 800 x 450
        QCOMPARE(renderSnapshot(picture, store, ViewerSettings{}, 0, QSize(800, 450)).size(), QSize(600, 450));
        picture.hasPicture = false; // no picture there: only the comments, on transparency
        QCOMPARE(qAlpha(renderSnapshot(picture, store, ViewerSettings{}, 0).pixel(5, 5)), 0);
    }

    void importedFileRenders()
    {
        QFile file(QStringLiteral(LOOK_COMMENTS));
        QVERIFY(file.open(QIODevice::ReadOnly));
        ImportResult imported = importCommentFile(file.readAll(), defaultImportContext());
        QVERIFY(imported.batch.has_value());
        CommentStore store;
        store.replaceAll(std::move(*imported.batch));
        FlatPicture picture;
        ViewerSettings settings;
        settings.textEffect = TextEffect::Rainbow;
        const QImage frame = renderSnapshot(picture, store, settings, 2.5, QSize(1280, 720));
        QCOMPARE(frame.size(), QSize(1280, 720));
        int changed = 0;
        for (int y = 0; y < frame.height(); y += 2)
            for (int x = 0; x < frame.width(); x += 2)
                changed += QColor(frame.pixel(x, y)) != picture.color;
        QVERIFY(changed > 2000);
        for (const Comment& c : store.comments())
            QVERIFY(c.hasLane());
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SnapshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_snapshot.moc"
