// The logo as the header and the title card show it: scaled, inverted, with
// a glow around it, and no image at all for a broken file or id.
#include "player/logo_image.h"

#include <QPainter>
#include <QTest>

using namespace lumaflux;

class TestLogoImage : public QObject {
    Q_OBJECT
private slots:
    void invertsAndGlows();
    void providerServesTheLooks_data();
    void providerServesTheLooks();
};

void TestLogoImage::invertsAndGlows()
{
    // 40 x 20: black art on the left, white fill on the right, a clear border.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter(&logo).fillRect(4, 4, 16, 12, Qt::black);
    QPainter(&logo).fillRect(20, 4, 16, 12, Qt::white);

    const LogoLook look{20, 6, QColor(255, 255, 255, 77)};
    const QImage out = invertedGlowingLogo(logo, look, 1);
    const int margin = 9; // three sigmas of a 6 px blur
    QCOMPARE(out.size(), QSize(40 + 2 * margin, 20 + 2 * margin));
    QCOMPARE(out.pixel(margin + 10, margin + 10), qRgb(255, 255, 255)); // the art turned white
    QCOMPARE(out.pixel(margin + 28, margin + 10), qRgb(0, 0, 0));       // the fill turned black
    // Just outside the art the glow is white and fainter than its colour's
    // alpha; at the image's corner it has faded out.
    const QRgb beside = out.pixel(margin + 2, margin + 10);
    QCOMPARE(qRed(beside), 255);
    QVERIFY(qAlpha(beside) > 10 && qAlpha(beside) < 77);
    QVERIFY(qAlpha(out.pixel(0, 0)) <= 1);
    // At twice the density everything doubles.
    QCOMPARE(invertedGlowingLogo(logo, look, 2).size(), QSize(80 + 4 * margin, 40 + 4 * margin));
}

void TestLogoImage::providerServesTheLooks_data()
{
    QTest::addColumn<QString>("file"); // empty: the logo built into the program
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("size"); // 0 x 0: no image
    // The real logo is 6143 x 1370: 40 px high is 179 px wide, 60 px high 269.
    QTest::newRow("header") << QString() << "header/40/1" << QSize(179 + 18, 40 + 18);
    QTest::newRow("header hi-dpi") << QString() << "header/40/2" << QSize(359 + 36, 80 + 36);
    QTest::newRow("title") << QString() << "title/60/1" << QSize(269 + 24, 60 + 24);
    QTest::newRow("title in a narrow card") << QString() << "title/50/1" << QSize(224 + 24, 50 + 24);
    QTest::newRow("taller than the look allows") << QString() << "header/60/1" << QSize(0, 0);
    QTest::newRow("unknown look") << QString() << "footer/40/1" << QSize(0, 0);
    QTest::newRow("no scale") << QString() << "header/40" << QSize(0, 0);
    QTest::newRow("not numbers") << QString() << "header/x/1" << QSize(0, 0);
    QTest::newRow("missing file") << "/nonexistent/title.png"
                                  << "header/40/1" << QSize(0, 0);
}

void TestLogoImage::providerServesTheLooks()
{
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(QSize, size);
    LogoImageProvider provider = file.isEmpty() ? LogoImageProvider() : LogoImageProvider(file);
    QSize reported;
    const QImage image = provider.requestImage(id, &reported, QSize());
    QCOMPARE(image.size(), size);
    QCOMPARE(reported, size);
}

QTEST_MAIN(TestLogoImage)
#include "test_logo_image.moc"
