// Files written under a hidden part name and renamed into place: the name
// carries the writer's process, a replaced file keeps its permissions, a
// symbolic link stays a link, a taken name is kept when asked, and a failure
// leaves nothing behind.
#include "comments/part_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumaflux;

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Files in the folder, hidden ones included.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestPartFile : public QObject {
    Q_OBJECT
private slots:
    void writtenHiddenThenRenamed();
    void replacedFileKeepsItsPermissionsAndLinksStayLinks();
    void takenNameIsKeptWhenAsked();
    void failuresLeaveNothing();
};

void TestPartFile::writtenHiddenThenRenamed()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("コメント 👍🏽.json"));
    QString error;
    const PartFile part = createPartFile(target, error);
    QVERIFY2(part.fd >= 0, qPrintable(error));
    // Hidden, beside the target, named after it and this process.
    const QString name = QFileInfo(part.path).fileName();
    QVERIFY(QRegularExpression(partFileNamePattern(QStringLiteral("コメント 👍🏽.json"))).match(name).hasMatch());
    QCOMPARE(
        QRegularExpression(partFileNamePattern(QStringLiteral("コメント 👍🏽.json"))).match(name).captured(1),
        QString::number(QCoreApplication::applicationPid()));
    QCOMPARE(QFileInfo(part.path).absolutePath(), QFileInfo(target).absolutePath());
    QVERIFY(!QFile::exists(target)); // nothing under the name until complete
    QVERIFY(writeAll(part.fd, "[1,2,3]"));
    QVERIFY2(commitPartFile(part, error), qPrintable(error));
    QCOMPARE(contents(target), QByteArray("[1,2,3]"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("コメント 👍🏽.json")});
}

void TestPartFile::replacedFileKeepsItsPermissionsAndLinksStayLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    QFile old(real);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    QVERIFY(QFile::link(real, link));

    QString error;
    const PartFile part = createPartFile(link, error);
    QVERIFY2(part.fd >= 0, qPrintable(error));
    QCOMPARE(part.target, real);
    QVERIFY(writeAll(part.fd, "new"));
    QVERIFY2(commitPartFile(part, error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(link), QByteArray("new"));
    struct stat info { };
    QVERIFY(::stat(QFile::encodeName(real).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
}

void TestPartFile::takenNameIsKeptWhenAsked()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("take.webm"));
    QString error;
    PartFile part = createPartFile(target, error);
    QVERIFY(writeAll(part.fd, "take"));
    // Another file takes the name meanwhile: it stays, the part is not kept.
    QFile other(target);
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("other") == 5);
    other.close();
    QVERIFY(!commitPartFile(part, error, true));
    QVERIFY(!error.isEmpty());
    QCOMPARE(contents(target), QByteArray("other"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("take.webm")});
}

void TestPartFile::failuresLeaveNothing()
{
    QTemporaryDir dir;
    QString error;
    // No such folder: refused with the system's reason.
    const PartFile nowhere = createPartFile(dir.filePath(QStringLiteral("missing/out.json")), error);
    QVERIFY(nowhere.path.isEmpty());
    QCOMPARE(nowhere.fd, -1);
    QVERIFY(!error.isEmpty());

    // The target's name is a folder: the rename fails and the part goes.
    const QString folder = dir.filePath(QStringLiteral("out.json"));
    QVERIFY(QDir().mkdir(folder));
    error.clear();
    const PartFile part = createPartFile(folder, error);
    QVERIFY2(part.fd >= 0, qPrintable(error));
    QVERIFY(writeAll(part.fd, "{}"));
    QVERIFY(!commitPartFile(part, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(filesIn(dir.path()), QStringList{});
}

QTEST_GUILESS_MAIN(TestPartFile)
#include "test_part_file.moc"
