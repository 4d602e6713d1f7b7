// The committed images are what their generators make, and the badge follows its pixel map.
#include "premium_badge.h"

#include <QTest>

using namespace lumaflux;

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void badgePixels();
    void committedBadgeMatchesTheGenerator();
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

void TestImages::committedBadgeMatchesTheGenerator()
{
    const QImage committed(QStringLiteral(LUMAFLUX_ASSETS "/premium.png"));
    QVERIFY(!committed.isNull());
    QCOMPARE(committed.convertToFormat(QImage::Format_ARGB32), makePremiumBadge());
}

QTEST_APPLESS_MAIN(TestImages)
#include "test_images.moc"
