// The soft looks computed on the CPU: the blurred blob disc and the nine-slice
// box shadow, checked against what a Gaussian blur of those shapes must give.
#include "player/page_backdrop.h"
#include "render/gaussian_blur.h"
#include "ui/soft_looks.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace lumaflux;

class TestSoftLooks : public QObject {
    Q_OBJECT
private slots:
    void discIsAGaussianBlurOfTheDisc();
    void discKeepsTheGradientsColours();
    void stretchedShadowMatchesTheShadowOfTheLargerBox();
    void backdropIsAGaussianThatReadsOnlyItsArea();
    void blobsDriftThroughTheirKeyStates_data();
    void blobsDriftThroughTheirKeyStates();
};

void TestSoftLooks::discIsAGaussianBlurOfTheDisc()
{
    // A flat disc of radius R blurred by sigma has at its centre 1 - exp(-R^2 / 2 sigma^2)
    // of its alpha, and the blur keeps the total: the disc's area times its alpha.
    const int diameter = 580;
    const double sigma = 110;
    const int downscale = 4;
    const QColor flat(255, 255, 255, 200);
    const QImage disc = blurredDisc(diameter, flat, flat, sigma, downscale);
    QCOMPARE(disc.width(), int(std::ceil((diameter + 6 * sigma) / downscale)));
    const double r = diameter / 2.0;
    const double centre = qAlpha(disc.pixel(disc.width() / 2, disc.height() / 2));
    QVERIFY2(
        std::abs(centre - 200 * (1 - std::exp(-r * r / (2 * sigma * sigma)))) < 4, qPrintable(QString::number(centre)));
    double total = 0;
    for (int y = 0; y < disc.height(); ++y)
        for (int x = 0; x < disc.width(); ++x)
            total += qAlpha(disc.pixel(x, y));
    const double expected = 200 * M_PI * r * r / (downscale * downscale);
    QVERIFY2(std::abs(total - expected) / expected < 0.02, qPrintable(QString::number(total / expected)));
    QCOMPARE(qAlpha(disc.pixel(0, 0)), 0); // 3 sigma of room: nothing reaches the corner
}

void TestSoftLooks::discKeepsTheGradientsColours()
{
    // Little blur: the centre holds the inner colour, near the edge the outer one.
    const QImage disc = blurredDisc(400, QColor(251, 113, 133, 82), QColor(129, 140, 248, 46), 2, 1);
    QVERIFY(std::abs(qAlpha(disc.pixel(disc.width() / 2, disc.height() / 2)) - 82) <= 2);
    QVERIFY(std::abs(qRed(disc.pixel(disc.width() / 2, disc.height() / 2)) - 251 * 82 / 255) <= 2); // premultiplied
    const QRgb edge = disc.pixel(disc.width() / 2 + 185, disc.height() / 2);
    QVERIFY2(std::abs(qAlpha(edge) - 46) <= 3, qPrintable(QString::number(qAlpha(edge))));
    QVERIFY(std::abs(qBlue(edge) - 248 * 46 / 255) <= 3);
}

// What a BorderImage makes of the nine-slice picture: corners kept, edges and middle stretched.
static QImage stretch(const QImage& slices, int border, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    const int sw = slices.width(), sh = slices.height();
    const int xs[] = {0, border, sw - border, sw};
    const int ys[] = {0, border, sh - border, sh};
    const int xd[] = {0, border, size.width() - border, size.width()};
    const int yd[] = {0, border, size.height() - border, size.height()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.drawImage(QRect(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]), slices,
                QRect(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]));
    return out;
}

void TestSoftLooks::stretchedShadowMatchesTheShadowOfTheLargerBox()
{
    // The stage's shadow: corner radius 16, blur 36 (sigma 18), black at 0.7.
    const int radius = 16;
    const double sigma = 18;
    const QColor colour(0, 0, 0, 179);
    const int offsetY = 12;
    const QImage slices = roundedShadow(radius, sigma, colour, offsetY);
    const int pad = blurPadding(sigma);
    const QSize box(420, 236);
    const QImage stretched = stretch(slices, shadowSliceBorder(radius, sigma), box + QSize(2 * pad, 2 * pad));

    QImage direct(box + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    direct.fill(0);
    QPainter p(&direct);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 179));
    p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
    p.end();
    gaussianBlurAlpha(direct, sigma);
    // Nothing of it where the box stands, 12 px above its shadow.
    QPainter cut(&direct);
    cut.setRenderHint(QPainter::Antialiasing);
    cut.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cut.setPen(Qt::NoPen);
    cut.setBrush(Qt::black);
    cut.drawRoundedRect(QRectF(pad, pad - offsetY, box.width(), box.height()), radius, radius);
    cut.end();

    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            worst = std::max(worst, std::abs(qAlpha(stretched.pixel(x, y)) - direct.constScanLine(y)[x]));
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    // Outside the box: half the colour's alpha on the shadow's straight edge, as a
    // Gaussian edge gives; under the box: nothing.
    QVERIFY(std::abs(qAlpha(stretched.pixel(stretched.width() / 2, stretched.height() - pad)) - 179 / 2) <= 3);
    QCOMPARE(qAlpha(stretched.pixel(stretched.width() / 2, stretched.height() / 2)), 0);
}

// Upscales a small backdrop back over its area, as the scene draws it.
static QImage overArea(const QImage& small, QSize area)
{
    return small.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TestSoftLooks::backdropIsAGaussianThatReadsOnlyItsArea()
{
    // A sharp black-to-white edge blurred by sigma follows the normal
    // distribution: half at the edge, 84 % one sigma into the white, 16 % one
    // sigma into the black; the same for the deviations of every pane.
    for (const double sigma : {12.0, 20.0, 28.0}) {
        QImage step(600, 60, QImage::Format_ARGB32_Premultiplied);
        step.fill(Qt::black);
        QPainter(&step).fillRect(300, 0, 300, 60, Qt::white);
        const QImage blurred = overArea(blurredBackdrop(step, sigma), step.size());
        const auto level = [&](double x) { return qRed(blurred.pixel(int(x), 30)) / 255.0; };
        const QString at
            = QString("sigma %1: %2 %3 %4").arg(sigma).arg(level(300 - sigma)).arg(level(300)).arg(level(300 + sigma));
        QVERIFY2(std::abs(level(300) - 0.5) < 0.06, qPrintable(at));
        QVERIFY2(std::abs(level(300 + sigma) - 0.841) < 0.06, qPrintable(at));
        QVERIFY2(std::abs(level(300 - sigma) - 0.159) < 0.06, qPrintable(at));
    }
    // Nothing outside the area darkens its edges: a flat pane stays flat to
    // its last pixel, with full alpha.
    QImage flat(40, 34, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(200, 30, 60));
    const QImage pane = overArea(blurredBackdrop(flat, 28), flat.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 33), QPoint(20, 17)})
        QCOMPARE(QColor(pane.pixel(p)), QColor(200, 30, 60));
}

void TestSoftLooks::blobsDriftThroughTheirKeyStates_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("halfway");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("zoom");
    QTest::newRow("start") << 0.0 << false << 0.0 << 0.0 << 1.0;
    QTest::newRow("second state") << 10.0 << false << 80.0 << 50.0 << 1.1;
    QTest::newRow("third state") << 20.0 << false << -40.0 << 90.0 << 0.95;
    QTest::newRow("back at the second") << 30.0 << false << 80.0 << 50.0 << 1.1;
    QTest::newRow("round again") << 40.0 << false << 0.0 << 0.0 << 1.0;
    QTest::newRow("eased: half way in time is half way") << 5.0 << false << 40.0 << 25.0 << 1.05;
    QTest::newRow("eased: slow near a state") << 1.0 << false << 80 * 0.0244717 << 50 * 0.0244717 << 1 + 0.1 * 0.0244717;
    QTest::newRow("halfway blob starts at the second") << 0.0 << true << 80.0 << 50.0 << 1.1;
    QTest::newRow("halfway blob, 30 s on") << 30.0 << true << 0.0 << 0.0 << 1.0;
}

void TestSoftLooks::blobsDriftThroughTheirKeyStates()
{
    QFETCH(double, seconds);
    QFETCH(bool, halfway);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, zoom);
    const BlobDrift drift = blobDriftAt(seconds, halfway);
    QVERIFY2(std::abs(drift.x - x) < 1e-3, qPrintable(QString::number(drift.x)));
    QVERIFY2(std::abs(drift.y - y) < 1e-3, qPrintable(QString::number(drift.y)));
    QVERIFY2(std::abs(drift.zoom - zoom) < 1e-6, qPrintable(QString::number(drift.zoom)));
}

QTEST_GUILESS_MAIN(TestSoftLooks)
#include "test_soft_looks.moc"
