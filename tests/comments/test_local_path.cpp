// File names as bytes: every name survives the way into a text and back, and
// the files it names are opened, not others.
#include "comments/local_path.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaflux;

namespace {

// A text of UTF-16 code units as they stand, lone surrogates included.
QString units(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

class TestLocalPath : public QObject {
    Q_OBJECT
private slots:
    void namesSurviveTheRoundTrip_data();
    void namesSurviveTheRoundTrip();
    void filesOpenByTheirOwnBytes();
    void relativePathsKeepTheWorkingFolderBytes();
};

void TestLocalPath::namesSurviveTheRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // the text the name reads as; empty: not checked
    QTest::newRow("ASCII") << QByteArray("clip-01 (final).mp4") << QStringLiteral("clip-01 (final).mp4");
    QTest::newRow("Japanese in UTF-8") << QByteArray("テスト動画.mp4") << QStringLiteral("テスト動画.mp4");
    QTest::newRow("emoji, skin tone, ZWJ, flag") << QByteArray("👍🏽👨‍👩‍👧🇯🇵.json")
                                                 << QStringLiteral("👍🏽👨‍👩‍👧🇯🇵.json");
    QTest::newRow("Shift_JIS テスト") << QByteArray("\x83\x65\x83\x58\x83\x67.mp4")
                                      << units(u"\xDC83"
                                               "e"
                                               u"\xDC83"
                                               "X"
                                               u"\xDC83"
                                               "g.mp4");
    QTest::newRow("Shift_JIS コメント") << QByteArray("\x83\x52\x83\x81\x83\x93\x83\x67.json") << QString();
    QTest::newRow("EUC-JP") << QByteArray("\xA5\xC6\xA5\xB9\xA5\xC8.mkv") << QString();
    QTest::newRow("Latin-1 é") << QByteArray("caf\xE9.webm") << units(u"caf\xDCE9.webm");
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << units(u"a\xDCC0\xDCAF"
                                             "b");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << units(u"\xDCED\xDCA0\xDC80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString();
    QTest::newRow("cut at the end") << QByteArray("あ\xE3\x81") << units(u"あ\xDCE3\xDC81");
    QTest::newRow("cut before ASCII") << QByteArray("\xE3\x81x") << units(u"\xDCE3\xDC81x");
    QTest::newRow("stray continuation bytes") << QByteArray("\x80\xBF\xFE\xFF") << QString();
    QTest::newRow("valid pair then a stray byte") << QByteArray("😀\x83") << units(u"😀\xDC83");
    // Texts that look like escapes but came as valid UTF-8 stay what they were:
    // U+FFFD is a character of its own, not an escape.
    QTest::newRow("replacement character") << QByteArray("\xEF\xBF\xBD.mp4") << QStringLiteral("\uFFFD.mp4");
}

void TestLocalPath::namesSurviveTheRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString decoded = pathFromNative(bytes);
    QCOMPARE(nativePath(decoded), bytes);
    if (!text.isEmpty())
        QCOMPARE(decoded, text);
    // Valid UTF-8 reads as Qt reads it.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(decoded, QString::fromUtf8(bytes));
}

void TestLocalPath::filesOpenByTheirOwnBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two names that Qt's own conversion would make one: only the first exists.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray sjis = folder + "\x83\x65\x83\x58\x83\x67.json";
    const int fd = ::open(sjis.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "[]", 2), ssize_t(2));
    ::close(fd);

    QFile file;
    QString error;
    QVERIFY2(openForReading(file, pathFromNative(sjis), error), qPrintable(error));
    QCOMPARE(file.readAll(), QByteArray("[]"));

    QFile other;
    QVERIFY(!openForReading(other, pathFromNative(folder + "\x83\x65\x83\x58\x83\x68.json"), error));
    QCOMPARE(error, systemErrorText(ENOENT));
    QVERIFY(!openForReading(other, dir.path(), error));
    QCOMPARE(error, systemErrorText(EISDIR));
    ::unlink(sjis.constData()); // QTemporaryDir cannot name it
}

void TestLocalPath::relativePathsKeepTheWorkingFolderBytes()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\x83\x65\x83\x58\x83\x67";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray before = QFile::encodeName(QDir::currentPath());
    QCOMPARE(::chdir(folder.constData()), 0);
    const QString absolute = absoluteLocalPath(QStringLiteral("./sub/../v.mp4"));
    QCOMPARE(::chdir(before.constData()), 0);
    ::rmdir(folder.constData()); // QTemporaryDir cannot name it
    QCOMPARE(nativePath(absolute), folder + "/v.mp4");
    QCOMPARE(absoluteLocalPath(QStringLiteral("/a/./b/../c.json")), QStringLiteral("/a/c.json"));
}

QTEST_GUILESS_MAIN(TestLocalPath)
#include "test_local_path.moc"
