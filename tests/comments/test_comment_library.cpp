// The import applied in one step on the interface thread, refusals keeping the
// previous state, and the downloads saved under their names.
#include "comments/comment_library.h"
#include "comments/download_saver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaflux;

// Drives CommentLibrary through its signals: a case starts an import or export, lets a QSignalSpy
// wait up to five seconds for the outcome, then compares the store, the recorded signals or the
// files on disk. The spies are set up before the call they observe, since a spy records just what
// is emitted after its creation. No library or folder is shared between cases, so version numbers
// count from a fresh store. The last case skips the library and calls saveDownload and
// uniqueFilePath directly.
class TestCommentLibrary : public QObject {
    Q_OBJECT
private slots:
    void importAppliesResetsStoreAndRefreshInOneStep();
    void refusedFileKeepsEverything();
    void unreadableFileChangesNothing();
    void exportsGoToTheDownloadFolderWithSuffixes();
    void failedSaveIsReportedAndLeavesNoFile();
};

void TestCommentLibrary::importAppliesResetsStoreAndRefreshInOneStep()
{
    CommentLibrary library;
    QStringList events;
    // Both handlers read the store while the signal is being emitted, so the recorded numbers show
    // its state at that moment: still the old list here, already the new one in the next handler.
    connect(&library, &CommentLibrary::aboutToReplaceComments,
        [&] { events << QStringLiteral("reset(%1)").arg(library.store().size()); });
    connect(&library, &CommentLibrary::commentsChanged, [&] {
        events << QStringLiteral("changed(%1,v%2)").arg(library.store().size()).arg(library.store().commentsVersion());
    });
    QSignalSpy finished(&library, &CommentLibrary::importFinished);

    // Takes the store to version 1 with one comment, so the import must show up as version 2.
    library.store().addComment(NewComment{QStringLiteral("posted"), 1, 10});
    library.importBytes(R"([{"id":"a","vposMs":20},{"id":"b","vposMs":10}])");
    QVERIFY(events.isEmpty()); // parsing runs away from this thread
    // Waiting runs the event loop, which lets the parsed result reach this thread.
    QVERIFY(finished.wait(5000));
    // Comparing the whole list fixes order and number: one reset that still sees the posted
    // comment, then one change with the two imported records, the post gone and the version raised
    // once.
    QCOMPARE(events, QStringList({"reset(1)", "changed(2,v2)"}));
    // The file lists a (20 ms) before b (10 ms), so b in front shows that the import sorted by
    // time.
    QCOMPARE(library.store().comments()[0].id.textView(), u"b");
}

void TestCommentLibrary::refusedFileKeepsEverything()
{
    CommentLibrary library;
    library.store().addComment(NewComment{QStringLiteral("keep"), 1, 10});
    QSignalSpy failed(&library, &CommentLibrary::importFailed);
    QSignalSpy reset(&library, &CommentLibrary::aboutToReplaceComments);
    // The first record is acceptable and the null after it is not. One bad element refuses the
    // whole array, so "ok" must not get in either.
    library.importBytes(R"([{"body":"ok"}, null])");
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("JSONファイルの解析に失敗しました"));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(library.store().size(), size_t(1));
    // The 1 comes from the post above. A refused import must not raise the version.
    QCOMPARE(library.store().commentsVersion(), quint64(1));
}

void TestCommentLibrary::unreadableFileChangesNothing()
{
    CommentLibrary library;
    QSignalSpy unreadable(&library, &CommentLibrary::importUnreadable);
    QSignalSpy failed(&library, &CommentLibrary::importFailed);
    library.importFile(QStringLiteral("/nonexistent/comments.json"));
    QVERIFY(unreadable.wait(5000));
    // A file that can't be read has its own signal and must not also be reported as a parse
    // failure.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(library.store().commentsVersion(), quint64(0));
}

void TestCommentLibrary::exportsGoToTheDownloadFolderWithSuffixes()
{
    QTemporaryDir dir;
    CommentLibrary library;
    library.setDownloadFolder(dir.path());
    library.store().addComment(NewComment{QStringLiteral("1"), 1, 1500, QStringLiteral("hi")});
    QSignalSpy saved(&library, &CommentLibrary::exportSaved);

    // Each export is waited for before the next starts, so the second one finds lumaflux.json
    // already there and has to take the " (1)" name.
    library.exportJsonFile();
    QVERIFY(saved.wait(5000));
    library.exportJsonFile();
    QVERIFY(saved.wait(5000));
    library.exportCsvFile();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.at(0).first().toString(), dir.filePath("lumaflux.json"));
    QCOMPARE(saved.at(1).first().toString(), dir.filePath("lumaflux (1).json"));
    QCOMPARE(saved.at(2).first().toString(), dir.filePath("vexilo_comments.csv"));

    QFile csv(dir.filePath("vexilo_comments.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Just the last row is compared, so the header isn't covered. The 1500 ms of the comment also
    // appear as whole seconds, "00:01".
    QVERIFY(csv.readAll().endsWith("1500,\"00:01\",\"hi\",\"\",\"\",0,\"\"\n"));
    // Only the finished files are left: no temporary files behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

void TestCommentLibrary::failedSaveIsReportedAndLeavesNoFile()
{
    QTemporaryDir dir;
    // A plain file stands where the folder should be, so nothing can be created under that path.
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SaveResult result = saveDownload(dir.filePath("not-a-folder"), QStringLiteral("lumaflux.json"), "x");
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // A free name comes back unchanged, even without an extension.
    QCOMPARE(uniqueFilePath(dir.path(), QStringLiteral("noext")), dir.filePath("noext"));
}

// The waits above need an event loop, so this main creates a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TestCommentLibrary)
#include "test_comment_library.moc"
