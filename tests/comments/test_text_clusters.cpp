// Cuts in code units moved so that no character a reader sees is split:
// emoji with skin tones, ZWJ families, flags, selectors and combining marks.
#include "comments/text_clusters.h"

#include <QTest>

using namespace lumaflux;

// Each row puts one cut through both functions: clusterEndFrom moves it forward to the end of the
// cluster it falls in, clusterStartBefore back to the start, and both leave a cut already on an
// edge alone. Positions and answers count UTF-16 code units. A second test takes cuts beyond the
// text.
class TestTextClusters : public QObject {
    Q_OBJECT
private slots:
    void cutsMoveToTheClusterEdges_data();
    void cutsMoveToTheClusterEdges();
    void cutsOutsideTheTextAreClamped();
};

void TestTextClusters::cutsMoveToTheClusterEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("start");
    // 👍🏻 is 4 units, 👨‍👩‍👧 8, 🇯🇵 4, ❤️ 2, "é" as e and U+0301 2.
    QTest::newRow("inside a skin tone") << "a👍🏻b" << 2 << 5 << 1;
    QTest::newRow("between hand and tone") << "a👍🏻b" << 3 << 5 << 1;
    QTest::newRow("at the emoji's end") << "a👍🏻b" << 5 << 5 << 5;
    // Units 0-1 are the man, 2 a joiner, 3-4 the woman, 5 a joiner and 6-7 the girl, so cut 3
    // moves to 8 or 0.
    QTest::newRow("inside a family") << "👨‍👩‍👧!" << 3 << 8 << 0;
    QTest::newRow("before the last member") << "👨‍👩‍👧!" << 6 << 8 << 0;
    QTest::newRow("between two flags' letters") << "🇯🇵🇯🇵" << 2 << 4 << 0;
    QTest::newRow("between two flags") << "🇯🇵🇯🇵" << 4 << 4 << 4;
    QTest::newRow("before the selector") << "❤️x" << 1 << 2 << 0;
    QTest::newRow("before a combining mark") << "cafe\u0301s" << 4 << 5 << 3;
    QTest::newRow("kana splits nowhere") << "こんにちは" << 3 << 3 << 3;
    // A high surrogate followed by a letter forms no pair, so cut 1 is already an edge.
    QTest::newRow("a lone surrogate is its own") << QString(QChar(0xd83d)) + QStringLiteral("ab") << 1 << 1 << 1;
}

void TestTextClusters::cutsMoveToTheClusterEdges()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, end);
    QFETCH(int, start);
    QCOMPARE(clusterEndFrom(text, pos), end);
    QCOMPARE(clusterStartBefore(text, pos), start);
}

void TestTextClusters::cutsOutsideTheTextAreClamped()
{
    const QString text = QStringLiteral("👍🏻");
    QCOMPARE(clusterEndFrom(text, -3), 0);
    QCOMPARE(clusterStartBefore(text, 99), 4);
    QCOMPARE(clusterEndFrom(QString(), 1), 0);
}

QTEST_APPLESS_MAIN(TestTextClusters)
#include "test_text_clusters.moc"
