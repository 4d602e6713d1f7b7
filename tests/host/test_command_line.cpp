// The command line's forms and its errors.
#include "command_line.h"

#include <QTest>

using namespace lumaflux;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
};

void TestCommandLine::forms_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("out");
    const int player = int(CommandLine::Mode::Player), exportMode = int(CommandLine::Mode::Export),
              error = int(CommandLine::Mode::Error), help = int(CommandLine::Mode::Help);
    QTest::newRow("nothing") << QStringList{} << player << ""
                             << ""
                             << "";
    QTest::newRow("video") << QStringList{"a.mp4"} << player << "a.mp4"
                           << ""
                           << "";
    QTest::newRow("both") << QStringList{"a.mp4", "c.json"} << player << "a.mp4"
                          << "c.json"
                          << "";
    QTest::newRow("comments first") << QStringList{"c.JSON", "a.webm"} << player << "a.webm"
                                    << "c.JSON"
                                    << "";
    QTest::newRow("quit after") << QStringList{"--quit-after", "300"} << player << ""
                                << ""
                                << "";
    QTest::newRow("bad quit after") << QStringList{"--quit-after", "x"} << error << ""
                                    << ""
                                    << "";
    QTest::newRow("three files") << QStringList{"a.mp4", "b.mp4", "c.mp4"} << error << "a.mp4"
                                 << ""
                                 << "";
    QTest::newRow("unknown option") << QStringList{"--fast"} << error << ""
                                    << ""
                                    << "";
    QTest::newRow("export json") << QStringList{"export", "in.json", "out.json"} << exportMode << ""
                                 << ""
                                 << "out.json";
    QTest::newRow("export csv") << QStringList{"export", "in.json", "OUT.CSV"} << exportMode << ""
                                << ""
                                << "OUT.CSV";
    QTest::newRow("export other ending") << QStringList{"export", "in.json", "out.txt"} << error << ""
                                         << ""
                                         << "out.txt";
    QTest::newRow("export missing path") << QStringList{"export", "in.json"} << error << ""
                                         << ""
                                         << "";
    QTest::newRow("help") << QStringList{"--help"} << help << ""
                          << ""
                          << "";
    QTest::newRow("checks") << QStringList{"--frame-stats", "--window-size", "900x700", "--action", "play", "v.mkv"}
                            << player << "v.mkv"
                            << ""
                            << "";
    QTest::newRow("bad window size") << QStringList{"--window-size", "wide"} << error << ""
                                     << ""
                                     << "";
    QTest::newRow("scene graph") << QStringList{"--scene-graph", "software", "v.mkv"} << player << "v.mkv"
                                 << ""
                                 << "";
    QTest::newRow("bad scene graph") << QStringList{"--scene-graph", "gpu"} << error << ""
                                     << ""
                                     << "";
    QTest::newRow("scene graph without word") << QStringList{"--scene-graph"} << error << ""
                                              << ""
                                              << "";
    QTest::newRow("snapshot") << QStringList{"snapshot", "v.mp4", "c.json"} << int(CommandLine::Mode::Snapshot) << ""
                              << ""
                              << "";
}

void TestCommandLine::forms()
{
    QFETCH(QStringList, args);
    const CommandLine cl = parseCommandLine(args);
    QTEST(int(cl.mode), "mode");
    QTEST(cl.videoPath, "video");
    QTEST(cl.commentsPath, "comments");
    QTEST(cl.exportOutput, "out");
    if (cl.mode == CommandLine::Mode::Error)
        QVERIFY(!cl.error.isEmpty());
    if (args == QStringList{"--quit-after", "300"})
        QCOMPARE(cl.quitAfterMs, 300);
    if (args.contains(QStringLiteral("--frame-stats")))
        QVERIFY(cl.frameStats);
    if (cl.mode == CommandLine::Mode::Player && args.contains(QStringLiteral("--scene-graph")))
        QCOMPARE(cl.sceneGraph, QStringLiteral("software"));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
