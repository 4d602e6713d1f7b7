// The committed images and icon files are what their generators make; the
// badge follows its pixel map, the logo and the icons keep to their looks, and
// the .ico and .icns files hold the entries installers expect.
#include "app_icon.h"
#include "premium_badge.h"
#include "title_logo.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <optional>

using namespace lumaflux;

using Generator = std::function<QImage()>;
Q_DECLARE_METATYPE(Generator)

namespace {

const QString kSource = QStringLiteral(LUMAFLUX_SOURCE);

QByteArray readFile(const QString& relative)
{
    QFile file(kSource + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Largest difference of any channel between two images of the same size (the
// anti-aliased art may differ by a step between Qt versions), or 256 when the
// sizes differ.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] == q[col])
                continue;
            largest = std::max({largest, std::abs(qAlpha(p[col]) - qAlpha(q[col])), std::abs(qRed(p[col]) - qRed(q[col])),
                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return largest;
}

// Width, height, bit depth and colour type from a PNG's header chunk.
struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    int depth = 0;
    int colorType = 0;
};
std::optional<PngHeader> pngHeader(const QByteArray& png)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 33 || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    return PngHeader{qFromBigEndian<quint32>(png.constData() + 16), qFromBigEndian<quint32>(png.constData() + 20),
        quint8(png[24]), quint8(png[25])};
}

// Checks that png is an 8-bit RGBA PNG of size x size showing the icon drawn
// at that size.
void verifyIconPng(const QByteArray& png, int size)
{
    const auto header = pngHeader(png);
    QVERIFY2(header, "not a PNG");
    QCOMPARE(header->width, quint32(size));
    QCOMPARE(header->height, quint32(size));
    QCOMPARE(header->depth, 8);
    QCOMPARE(header->colorType, 6); // RGBA
    QCOMPARE(largestDifference(QImage::fromData(png, "PNG"), makeAppIcon(size)), 0);
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void badgePixels();
    void committedImagesMatchTheirGenerators_data();
    void committedImagesMatchTheirGenerators();
    void logoIsBlackArtWithWhiteFillOnTransparency();
    void iconsAreCrispAtEverySize();
    void icoHoldsSixPngImagesInOrder();
    void icnsHoldsThePngSizes();
};

void TestImages::badgePixels()
{
    const QImage badge = makePremiumBadge();
    QCOMPARE(badge.size(), QSize(16, 16));
    // Row 9 of the map: black at 1, 7, 8, 14; white at 2-6 and 9-13; the rest clear.
    QString row9;
    for (int x = 0; x < 16; ++x) {
        const QRgb p = badge.pixel(x, 9);
        row9 += qAlpha(p) == 0 ? u'.' : (qRed(p) == 0 ? u'B' : u'W');
    }
    QCOMPARE(row9, QStringLiteral(".BWWWWWBBWWWWWB."));
    for (int x = 0; x < 16; ++x) {
        QCOMPARE(qAlpha(badge.pixel(x, 0)), 0);
        QCOMPARE(qAlpha(badge.pixel(x, 15)), 0);
    }
    QCOMPARE(badge.pixel(5, 2), qRgba(0, 0, 0, 255));
}

void TestImages::committedImagesMatchTheirGenerators_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Generator>("generator");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("badge") << QStringLiteral("assets/premium.png") << Generator(makePremiumBadge) << 0;
    QTest::newRow("logo") << QStringLiteral("assets/title.png") << Generator(makeTitleLogo) << 2;
    for (const int size : kIconSizes) {
        QTest::addRow("icon %d", size) << QStringLiteral("icons/%1x%1.png").arg(size)
                                       << Generator([size] { return makeAppIcon(size); }) << 0;
    }
    QTest::newRow("icon 128@2x") << QStringLiteral("icons/128x128@2x.png") << Generator([] { return makeAppIcon(256); })
                                 << 0;
}

void TestImages::committedImagesMatchTheirGenerators()
{
    QFETCH(QString, file);
    QFETCH(Generator, generator);
    QFETCH(int, tolerance);
    const QByteArray bytes = readFile(file);
    const auto header = pngHeader(bytes);
    QVERIFY2(header, qPrintable(file));
    QCOMPARE(header->depth, 8);
    QCOMPARE(header->colorType, 6); // RGBA
    QVERIFY2(bytes.indexOf("sRGB") > 0 && bytes.indexOf("sRGB") < bytes.indexOf("IDAT"), "no sRGB marker");
    const QImage generated = generator();
    QVERIFY2(!generated.isNull(), "the generator made nothing (is fonts-dotgothic16 installed?)");
    QVERIFY(largestDifference(QImage::fromData(bytes, "PNG"), generated) <= tolerance);
}

void TestImages::logoIsBlackArtWithWhiteFillOnTransparency()
{
    const QImage logo = makeTitleLogo();
    QCOMPARE(logo.size(), QSize(6143, 1370));
    QVERIFY(readFile(QStringLiteral("assets/title.png")).size() < 100 * 1024); // kept small
    int opaque = 0;
    int black = 0;
    int inkRightOfTheSet = 0;
    for (int y = 0; y < logo.height(); y += 3) {
        const auto* line = reinterpret_cast<const QRgb*>(logo.constScanLine(y));
        for (int x = 0; x < logo.width(); x += 3) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0)
                continue;
            // Only greys: black, white and the anti-aliased steps between.
            QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            opaque += qAlpha(p) == 255;
            black += p == qRgb(0, 0, 0);
            inkRightOfTheSet += x > 1500;
        }
    }
    QVERIFY(opaque > 0 && black > 0 && inkRightOfTheSet > 0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(6142, 0), QPoint(0, 1369), QPoint(6142, 1369)})
        QCOMPARE(qAlpha(logo.pixel(corner)), 0);
    // The screen is white between the eyes, the eyes are black dots, and the
    // katakana line and the Latin line are separate rows of ink.
    QCOMPARE(logo.pixel(700, 620), qRgb(255, 255, 255));
    QCOMPARE(logo.pixel(510, 740), qRgb(0, 0, 0));
    QCOMPARE(logo.pixel(890, 740), qRgb(0, 0, 0));
    QList<int> inkRows;
    for (int y = 0; y < logo.height(); ++y) {
        bool ink = false;
        for (int x = 1500; x < logo.width() && !ink; x += 2)
            ink = qAlpha(logo.pixel(x, y)) > 0;
        if (ink && (inkRows.isEmpty() || inkRows.last() != y - 1))
            inkRows << y; // the first row of each band of ink
    }
    QVERIFY2(inkRows.size() >= 2, "the name and the Latin line under it");
}

void TestImages::iconsAreCrispAtEverySize()
{
    for (const int size : kIconSizes) {
        const QImage icon = makeAppIcon(size);
        QCOMPARE(icon.size(), QSize(size, size));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0); // transparent around the set
        int partial = 0;
        int white = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb p = icon.pixel(x, y);
                partial += qAlpha(p) > 0 && qAlpha(p) < 255;
                white += p == qRgb(255, 255, 255);
            }
        }
        // The pixel sizes have no half-covered pixels at all; the larger ones
        // only along curves and slants.
        if (size <= 32)
            QCOMPARE(partial, 0);
        else
            QVERIFY2(partial < size * size / 20, qPrintable(QString::number(partial)));
        QVERIFY(white > size); // screen, bands and letters
    }
}

void TestImages::icoHoldsSixPngImagesInOrder()
{
    const QByteArray ico = readFile(QStringLiteral("icons/icon.ico"));
    QVERIFY(ico.size() > 6);
    const auto le16 = [&ico](qsizetype at) { return qFromLittleEndian<quint16>(ico.constData() + at); };
    const auto le32 = [&ico](qsizetype at) { return qFromLittleEndian<quint32>(ico.constData() + at); };
    QCOMPARE(le16(0), quint16(0));
    QCOMPARE(le16(2), quint16(1)); // an icon
    QCOMPARE(le16(4), quint16(6));
    const int sizes[] = {32, 16, 24, 48, 64, 256};
    quint32 expectedOffset = 6 + 6 * 16;
    for (int i = 0; i < 6; ++i) {
        const qsizetype entry = 6 + 16 * i;
        QCOMPARE(quint8(ico[entry]), quint8(sizes[i] % 256)); // 0 stands for 256
        QCOMPARE(quint8(ico[entry + 1]), quint8(sizes[i] % 256));
        QCOMPARE(le16(entry + 4), quint16(1));  // planes
        QCOMPARE(le16(entry + 6), quint16(32)); // bits per pixel
        const quint32 length = le32(entry + 8);
        const quint32 offset = le32(entry + 12);
        QCOMPARE(offset, expectedOffset); // packed one after another
        QVERIFY(offset + length <= quint32(ico.size()));
        verifyIconPng(ico.mid(offset, length), sizes[i]);
        if (QTest::currentTestFailed())
            return;
        expectedOffset += length;
    }
    QCOMPARE(expectedOffset, quint32(ico.size()));
}

void TestImages::icnsHoldsThePngSizes()
{
    const QByteArray icns = readFile(QStringLiteral("icons/icon.icns"));
    QVERIFY(icns.startsWith("icns"));
    QCOMPARE(qFromBigEndian<quint32>(icns.constData() + 4), quint32(icns.size()));
    const QList<QPair<QByteArray, int>> expected = {{"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128},
        {"ic08", 256}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}};
    qsizetype at = 8;
    for (const auto& [type, size] : expected) {
        QVERIFY(at + 8 <= icns.size());
        QCOMPARE(icns.mid(at, 4), type);
        const quint32 length = qFromBigEndian<quint32>(icns.constData() + at + 4);
        QVERIFY(length > 8 && at + qsizetype(length) <= icns.size());
        verifyIconPng(icns.mid(at + 8, length - 8), size);
        if (QTest::currentTestFailed())
            return;
        at += length;
    }
    QCOMPARE(at, icns.size());
}

QTEST_MAIN(TestImages)
#include "test_images.moc"
