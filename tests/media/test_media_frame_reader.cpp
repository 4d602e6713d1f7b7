// MediaFrameReader, the frame converter and the fixture writer.
#include "media/media_frame_reader.h"
#include "media_fixtures.h"

#include <QFile>
#include <QTest>
#include <cmath>

using namespace lumaflux;
using namespace lumaflux::test;

// Checks MediaFrameReader against small generated clips whose pictures carry their own frame
// number, so a test can draw a picture and read back with frameIndexAt which frame it was.
// initTestCase writes the clips first and keeps their paths in the members; each test then opens
// them with readers of its own. The reader is driven in a fixed order: open, then seek or
// readNextFrame where needed, then drawPicture.
class TestMediaFrameReader : public QObject {
    Q_OBJECT
    QString m_mp4, m_webm, m_rotated, m_sar, m_text;

private slots:
    void initTestCase()
    {
        const QString dir = fixtureDir();
        QString error;
        TestVideoOptions o;
        // The same options serve the WebM clip below, so neither file has sound.
        o.audioCodec.clear();
        m_mp4 = dir + "/reader.mp4";
        QVERIFY2(makeTestVideo(m_mp4, o, &error), qPrintable(error));
        o.container = "webm";
        o.videoCodec = "libvpx-vp9";
        m_webm = dir + "/reader.webm";
        QVERIFY2(makeTestVideo(m_webm, o, &error), qPrintable(error));
        TestVideoOptions r;
        r.audioCodec.clear();
        r.seconds = 0.4;
        r.rotation = 90;
        m_rotated = dir + "/rotated.mp4";
        QVERIFY2(makeTestVideo(m_rotated, r, &error), qPrintable(error));
        r.rotation = 0;
        r.sarNum = 2;
        m_sar = dir + "/sar.mp4";
        QVERIFY2(makeTestVideo(m_sar, r, &error), qPrintable(error));
        m_text = dir + "/not-media.mp4";
        QFile f(m_text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text reaches the disk when f is destroyed at the end of this function, before the
        // first test opens the file.
        f.write("this is not a video, only some text that looks like nothing\n");
    }

    void sequential_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("mp4-h264") << "mp4";
        QTest::newRow("webm-vp9") << "webm";
    }
    void sequential()
    {
        QFETCH(QString, which);
        MediaFrameReader reader;
        QVERIFY2(reader.open(which == "mp4" ? m_mp4 : m_webm), qPrintable(reader.errorString()));
        QVERIFY(std::abs(reader.duration() - 2.0) < 0.1);
        QCOMPARE(reader.naturalSize(), QSize(320, 180));
        QImage img(320, 180, QImage::Format_ARGB32_Premultiplied);
        // open already leaves frame 0 current, so the first round draws without reading. At 25 fps
        // frame 30 must report 1.2 s, and after frame 49 the 2 s clip is used up, so one more read
        // returns false.
        for (int i = 0; i < 50; ++i) {
            if (i > 0)
                QVERIFY(reader.readNextFrame());
            QVERIFY(reader.drawPicture(img, img.rect()));
            QCOMPARE(frameIndexAt(img, img.rect()), i);
            QVERIFY(std::abs(reader.currentTime() - i / 25.0) < 0.002);
        }
        QVERIFY(!reader.readNextFrame());
    }

    void accurateSeek_data() { sequential_data(); }
    void accurateSeek()
    {
        QFETCH(QString, which);
        MediaFrameReader reader;
        QVERIFY(reader.open(which == "mp4" ? m_mp4 : m_webm));
        QImage img(1226, 690, QImage::Format_RGB32);
        const double targets[] = {1.0, 0.0, 0.5, 1.98, 1.04, 0.039, 0.04, 0.041, 1.5 + 0.02, 0.3, 5.0, 1.96};
        for (double t : targets) {
            QVERIFY(reader.seek(t));
            QVERIFY(reader.drawPicture(img, img.rect()));
            // The small addend keeps a product that lands just under a whole number from losing a
            // frame: 0.04 s gives 1, while 0.039 s gives 0.975 and so 0. The target 5.0 lies past
            // the end and must show the last frame, 49.
            const int expected = std::min(49, int(std::floor(t * 25 + 1e-6)));
            QCOMPARE(frameIndexAt(img, img.rect()), expected);
        }
        // After a seek, reading goes on from there.
        QVERIFY(reader.seek(0.5));
        QVERIFY(reader.readNextFrame());
        QVERIFY(reader.drawPicture(img, img.rect()));
        // 0.5 s is 12.5 frames in, so the seek landed on frame 12 and one read moves to 13.
        QCOMPARE(frameIndexAt(img, img.rect()), 13);
    }

    void targetFormatsAndRects()
    {
        MediaFrameReader reader;
        QVERIFY(reader.open(m_mp4));
        QVERIFY(reader.seek(0.2)); // frame 5
        for (auto fmt :
            {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
            QImage img(400, 300, fmt);
            img.fill(Qt::red);
            const QRect r(40, 60, 320, 180);
            QVERIFY(reader.drawPicture(img, r));
            QCOMPARE(frameIndexAt(img, r), 5);
            QCOMPARE(img.pixelColor(10, 10), QColor(Qt::red)); // outside the rect: untouched
            QCOMPARE(img.pixelColor(399, 299), QColor(Qt::red));
            QCOMPARE(qAlpha(img.pixel(100, 100)), 255);
        }
        // A rect that reaches outside the image is clipped, not a crash.
        QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
        // This rect spans x from -50 to 269 and y from -20 to 159, so it sticks out of the image
        // on all four sides.
        QVERIFY(reader.drawPicture(img, QRect(-50, -20, 320, 180)));
    }

    void naturalSize()
    {
        MediaFrameReader rotated;
        QVERIFY(rotated.open(m_rotated));
        QCOMPARE(rotated.naturalSize(), QSize(180, 320));
        QImage img(180, 320, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(rotated.drawPicture(img, img.rect()));
        // Frame 0: the upper half (all bits 0, black) turns into the right half.
        QVERIFY(qGray(img.pixel(150, 160)) < 30);
        QVERIFY(qGray(img.pixel(30, 160)) > 35);

        MediaFrameReader sar;
        QVERIFY(sar.open(m_sar));
        // Samples twice as wide as they are high stretch the width only: 320 becomes 640.
        QCOMPARE(sar.naturalSize(), QSize(640, 180));
    }

    void failures()
    {
        MediaFrameReader reader;
        QVERIFY(!reader.open(m_text));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(!reader.open(fixtureDir() + "/does-not-exist.mp4"));
        QImage img(10, 10, QImage::Format_RGB32);
        QVERIFY(!reader.drawPicture(img, img.rect()));
        QVERIFY(!reader.seek(1));
        // A failed open leaves no duration, which is reported as NaN and not as 0.
        QVERIFY(std::isnan(reader.duration()));
        QVERIFY(reader.open(m_mp4)); // usable afterwards
    }
};

QTEST_GUILESS_MAIN(TestMediaFrameReader)
#include "test_media_frame_reader.moc"
