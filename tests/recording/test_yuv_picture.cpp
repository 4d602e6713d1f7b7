// The composed picture's conversion to the encoders' 4:2:0 planes: colours
// against the BT.709 limited-range formulas, edges of odd sizes, and a whole
// picture against FFmpeg's general converter.
#include "recording/yuv_picture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

using namespace lumaflux::recording;

namespace {

struct Planes {
    Planes(int width, int height)
        : chromaWidth((width + 1) / 2), y(size_t(width) * height), cb(size_t(chromaWidth) * ((height + 1) / 2)),
          cr(cb.size()), view{{y.data(), cb.data(), cr.data()}, {width, chromaWidth, chromaWidth}}
    {
    }
    int chromaWidth;
    std::vector<uint8_t> y, cb, cr;
    YuvPlanes view;
};

Planes convert(const QImage& image)
{
    Planes planes(image.width(), image.height());
    convertBgraToYuv420(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), planes.view);
    return planes;
}

// The formulas in floating point.
int expectedY(QRgb c)
{
    return int(std::lround(16 + (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) * 219 / 255));
}
int expectedCb(QRgb c)
{
    const double y = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
    return int(std::lround(128 + (qBlue(c) - y) / 1.8556 * 224 / 255));
}
int expectedCr(QRgb c)
{
    const double y = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
    return int(std::lround(128 + (qRed(c) - y) / 1.5748 * 224 / 255));
}

// A picture like the composed ones: a colour gradient with comment-like text
// over it, premultiplied.
QImage composedLike(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(20, 80, 200));
    g.setColorAt(0.5, QColor(240, 200, 40));
    g.setColorAt(1, QColor(200, 30, 90));
    p.fillRect(image.rect(), g);
    QFont font;
    font.setPixelSize(std::max(8, size.height() / 10));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int row = 0; row < 8; ++row)
        p.drawText(QPoint(size.width() / 7 * (row % 3), (row + 1) * size.height() / 9),
            QStringLiteral("弾幕テスト www 👍🏻 (´・ω・`)"));
    return image;
}

} // namespace

class TestYuvPicture : public QObject {
    Q_OBJECT
private slots:
    void flatColours_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("black") << qRgb(0, 0, 0);
        QTest::newRow("white") << qRgb(255, 255, 255);
        QTest::newRow("grey") << qRgb(128, 128, 128);
        QTest::newRow("red") << qRgb(255, 0, 0);
        QTest::newRow("green") << qRgb(0, 255, 0);
        QTest::newRow("blue") << qRgb(0, 0, 255);
        QTest::newRow("comment pink") << qRgb(255, 105, 180);
        // Premultiplied half-transparent white: shows as grey over black.
        QTest::newRow("half white") << qPremultiply(qRgba(255, 255, 255, 128));
    }
    void flatColours()
    {
        QFETCH(QRgb, colour);
        QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        const Planes planes = convert(image);
        for (uint8_t v : planes.y)
            QCOMPARE(int(v), expectedY(colour));
        for (size_t i = 0; i < planes.cb.size(); ++i) {
            QVERIFY(std::abs(planes.cb[i] - expectedCb(colour)) <= 1);
            QVERIFY(std::abs(planes.cr[i] - expectedCr(colour)) <= 1);
        }
        if (qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour)) {
            QCOMPARE(int(planes.cb[0]), 128); // greys carry no colour at all
            QCOMPARE(int(planes.cr[0]), 128);
        }
    }

    // Odd sizes: the last column and row make blocks of their own, which must
    // not read past the picture or take colour from outside it.
    void oddEdges()
    {
        QImage image(5, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgb(0, 0, 255));
        for (int y = 0; y < 3; ++y)
            image.setPixel(4, y, qRgb(255, 0, 0));
        image.setPixel(0, 2, qRgb(255, 255, 255));
        image.setPixel(1, 2, qRgb(255, 255, 255));
        const Planes planes = convert(image);
        QCOMPARE(planes.chromaWidth, 3);
        QCOMPARE(int(planes.cr[2]), expectedCr(qRgb(255, 0, 0)));     // right column: red only
        QCOMPARE(int(planes.cr[3 + 2]), expectedCr(qRgb(255, 0, 0))); // bottom-right corner too
        QCOMPARE(int(planes.cb[3]), 128);                             // bottom row's white pair
        QCOMPARE(int(planes.y[2 * 5 + 4]), expectedY(qRgb(255, 0, 0)));
        QCOMPARE(int(planes.y[2 * 5 + 0]), 235);
    }

    // A whole picture the size of a render against FFmpeg's converter with the
    // settings the recording uses (full-range source, limited-range BT.709).
    // Even sizes: at odd ones that converter stretches chroma by a fraction.
    void matchesGeneralConverter()
    {
        for (const QSize size : {QSize(1280, 720), QSize(854, 480)}) {
            const QImage image = composedLike(size);
            const Planes ours = convert(image);
            Planes theirs(size.width(), size.height());
            SwsContext* sws = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            QVERIFY(sws);
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
            const uint8_t* src[1] = {image.constBits()};
            const int srcStride[1] = {int(image.bytesPerLine())};
            sws_scale(sws, src, srcStride, 0, size.height(), theirs.view.data, theirs.view.linesize);
            sws_freeContext(sws);

            auto meanDifference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& worst) {
                double sum = 0;
                worst = 0;
                for (size_t i = 0; i < a.size(); ++i) {
                    const int d = std::abs(int(a[i]) - int(b[i]));
                    sum += d;
                    worst = std::max(worst, d);
                }
                return sum / double(a.size());
            };
            int worstY = 0, worstCb = 0, worstCr = 0;
            const double y = meanDifference(ours.y, theirs.y, worstY);
            const double cb = meanDifference(ours.cb, theirs.cb, worstCb);
            const double cr = meanDifference(ours.cr, theirs.cr, worstCr);
            qInfo() << size << "mean difference Y" << y << "Cb" << cb << "Cr" << cr << "worst" << worstY << worstCb
                    << worstCr;
            QVERIFY(worstY <= 1); // luma: rounding only
            QVERIFY(y < 0.5);
            // Chroma: the converters place the samples differently at the edges
            // of glyphs; on average they agree.
            QVERIFY(cb < 0.5 && cr < 0.5);
        }
    }
};

QTEST_MAIN(TestYuvPicture)
#include "test_yuv_picture.moc"
