// The command line's forms and its errors.
#include "host/command_line.h"
#include "host/option_table.h"
#include "host/render_command.h"
#include "host/snapshot_arguments.h"
#include "recording/movie_render.h"
#include "render/text_effects.h"

#include <QRegularExpression>
#include <QTest>

using namespace lumaflux;

// Feeds argument lists to the window, export, snapshot and render parsers and compares the parsed
// fields or the refusal, along with the progress line, the movie frame size and the help text. The
// tables name an input and its expected result, and the method of the same name without "_data"
// runs once per row. The general parser only recognises snapshot and render by their first word;
// their own parsers take the arguments after that word. Nothing is opened or rendered, so the file
// names in the rows need not exist.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void renderOptions_data();
    void renderOptions();
    void renderProgress();
    void movieFrameSizes_data();
    void movieFrameSizes();
    void helpListsTheEffects();
    void snapshotArguments();
    void snapshotBadArguments_data();
    void snapshotBadArguments();
    void refusalsSayWhatIsWrong_data();
    void refusalsSayWhatIsWrong();
};

// An empty string in a path column means that the field must stay empty, not that it is unchecked.
// Modes are stored as int, and forms() casts the parsed mode the same way before comparing.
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
    // Files are told apart by their ending, not by their place, and case does not matter: "c.JSON"
    // comes first and still becomes the comment file.
    QTest::newRow("comments first") << QStringList{"c.JSON", "a.webm"} << player << "a.webm"
                                    << "c.JSON"
                                    << "";
    QTest::newRow("quit after") << QStringList{"--quit-after", "300"} << player << ""
                                << ""
                                << "";
    QTest::newRow("bad quit after") << QStringList{"--quit-after", "x"} << error << ""
                                    << ""
                                    << "";
    // The first video keeps its place when more follow: the result is an error, yet videoPath is
    // still "a.mp4".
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
    // The ending is judged after the paths are stored, so the refused "out.txt" is still in
    // exportOutput. An unknown option, further down, is refused with that field left empty.
    QTest::newRow("export other ending") << QStringList{"export", "in.json", "out.txt"} << error << ""
                                         << ""
                                         << "out.txt";
    QTest::newRow("export missing path") << QStringList{"export", "in.json"} << error << ""
                                         << ""
                                         << "";
    // --size and --speed belong to the .ass ending alone; the same --size with out.json is an
    // error below. The values differ from the defaults so that forms() can tell them apart.
    QTest::newRow("export ass") << QStringList{"export", "in.json", "out.ASS", "--size", "640x360", "--speed", "1.5"}
                                << exportMode << ""
                                << ""
                                << "out.ASS";
    QTest::newRow("export ass bad speed") << QStringList{"export", "in.json", "out.ass", "--speed", "4"} << error << ""
                                          << ""
                                          << "out.ass";
    QTest::newRow("export json with size")
        << QStringList{"export", "in.json", "out.json", "--size", "640x360"} << error << ""
        << ""
        << "out.json";
    QTest::newRow("export unknown option") << QStringList{"export", "in.json", "out.ass", "--fps", "30"} << error << ""
                                           << ""
                                           << "";
    QTest::newRow("xml comments") << QStringList{"c.XML", "v.mp4"} << player << "v.mp4"
                                  << "c.XML"
                                  << "";
    QTest::newRow("help") << QStringList{"--help"} << help << ""
                          << ""
                          << "";
    // An option takes the word after it as its value, so "900x700" and "play" must not be counted
    // as files; only "v.mkv" is left as the video.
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
    // Only the mode is set for snapshot and render. The path fields stay empty here because the
    // files are read by the command's own parser.
    QTest::newRow("snapshot") << QStringList{"snapshot", "v.mp4", "c.json"} << int(CommandLine::Mode::Snapshot) << ""
                              << ""
                              << "";
    QTest::newRow("render") << QStringList{"render", "v.mp4", "c.json", "-o", "out.mp4"}
                            << int(CommandLine::Mode::Render) << ""
                            << ""
                            << "";
    // "--" ends the options: names that begin with dashes are files.
    QTest::newRow("files after --") << QStringList{"--frame-stats", "--", "--help.mp4", "-c.json"} << player
                                    << "--help.mp4"
                                    << "-c.json"
                                    << "";
    // With nothing after it, "--" gives the same result as no arguments at all.
    QTest::newRow("-- alone") << QStringList{"--"} << player << ""
                              << ""
                              << "";
    QTest::newRow("export after --") << QStringList{"export", "--", "-in.json", "-out.csv"} << exportMode << ""
                                     << ""
                                     << "-out.csv";
}

void TestCommandLine::forms()
{
    // QTEST compares with the named column of the current row. The checks after the first four
    // apply only to rows of a certain mode or with certain options, so a new row gets them by its
    // contents, not by its name.
    QFETCH(QStringList, args);
    const CommandLine cl = parseCommandLine(args);
    QTEST(int(cl.mode), "mode");
    QTEST(cl.videoPath, "video");
    QTEST(cl.commentsPath, "comments");
    QTEST(cl.exportOutput, "out");
    if (cl.mode == CommandLine::Mode::Error) { // the message and its form's usage, not the whole help
        QVERIFY(!cl.error.isEmpty());
        QVERIFY(cl.usage.startsWith(
            args.value(0) == u"export" ? u"usage: lumaflux-radur export" : u"usage: lumaflux-radur [options]"));
    }
    // A "--" right after "export" moves the input by one: for "export -- -in.json -out.csv" it is
    // argument 2, otherwise argument 1. A row with options before the input would need another
    // rule here.
    if (cl.mode == CommandLine::Mode::Export)
        QCOMPARE(cl.exportInput, args.value(1) == u"--" ? args.value(2) : args.value(1));
    if (cl.mode == CommandLine::Mode::Export) { // the picture of an .ass export: as given, else 1920 x 1080 at 1
        const bool given = args.contains(QStringLiteral("--size"));
        // The one accepted row with --size uses 640x360 and speed 1.5, and those numbers are fixed
        // here; another accepted size in the table would fail until this line follows it.
        QCOMPARE(cl.exportPicture.size, given ? QSize(640, 360) : QSize(1920, 1080));
        QCOMPARE(cl.exportPicture.commentSpeed, given ? 1.5 : 1.0);
    }
    if (args == QStringList{"--quit-after", "300"})
        QCOMPARE(cl.quitAfterMs, 300);
    if (args.contains(QStringLiteral("--frame-stats")))
        QVERIFY(cl.frameStats);
    if (cl.mode == CommandLine::Mode::Player && args.contains(QStringLiteral("--scene-graph")))
        QCOMPARE(cl.sceneGraph, QStringLiteral("software"));
}

void TestCommandLine::renderOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error"); // a part of the message; empty: accepted
    // The two files nearly every row starts with, so that a refusal comes from what the row adds
    // after them.
    const QStringList files{"v.mp4", "c.json"};
    // Gives each option a value that renderOptions() reads back field by field; a value changed
    // here must be changed there too.
    QTest::newRow("every option") << files
            + QStringList{"-o", "out.WEBM", "--size", "640x360", "--fps", "29.97", "--from", "1.5", "--to", "9",
                "--speed", "1.5", "--outline-width", "3", "--outline", "glow", "--effect", "neon", "--font", "serif",
                "--color", "#00FF00", "--force-color", "--crf", "40", "--comment-opacity", "40", "--display-area",
                "upper-1/4", "--max-comments", "25", "--comment-offset", "-3.25"}
                                  << "";
    QTest::newRow("no output") << files << "-o OUT";
    QTest::newRow("other ending") << files + QStringList{"-o", "out.avi"} << ".webm, .mp4 or .mkv";
    QTest::newRow("one file") << QStringList{"v.mp4", "-o", "out.mp4"} << "a video and a comment file";
    QTest::newRow("no frame rate") << files + QStringList{"-o", "out.mp4", "--fps", "0"} << "--fps";
    QTest::newRow("end before start") << files + QStringList{"-o", "out.mp4", "--from", "5", "--to", "4"}
                                      << "--to must be after --from";
    // The output ending matters to the quality range: for .mkv the top is 51, so 52 is the first
    // value refused, and the message must state the range.
    QTest::newRow("crf past H.264's") << files + QStringList{"-o", "out.mkv", "--crf", "52"} << "0 to 51";
    QTest::newRow("crf not a number") << files + QStringList{"-o", "out.webm", "--crf", "high"} << "--crf";
    QTest::newRow("snapshot's colour rule") << files + QStringList{"-o", "out.mp4", "--color", "green"} << "#rrggbb";
    QTest::newRow("snapshot's effect names")
        << files + QStringList{"-o", "out.mp4", "--effect", "sparkle"} << "unknown --effect";
    // --at is an option of snapshot, so render must call it unknown rather than ignore it.
    QTest::newRow("snapshot's own option") << files + QStringList{"-o", "out.mp4", "--at", "3"} << "unknown option";
    QTest::newRow("value missing") << files + QStringList{"-o", "out.mp4", "--fps"} << "needs a value";
    QTest::newRow("files after --") << QStringList{"-o", "out.mp4", "--", "-v.mp4", "--c.json"} << "";
    // After "--" even "--fps" is a file name. That makes three files, so the complaint is about
    // the files and not about a missing value.
    QTest::newRow("an option after --") << QStringList{"-o", "out.mp4", "--", "v.mp4", "c.json", "--fps"}
                                        << "a video and a comment file";
}

void TestCommandLine::renderOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const RenderOptions o = parseRenderArguments(args);
    // An empty error column asks for success; otherwise the column need only be a part of the
    // message, so wording around it may change. The parser's own text is printed on failure.
    QVERIFY2(error.isEmpty() ? o.ok() : o.error.contains(error), qPrintable(o.error));
    // Comparing with a QByteArray compares the characters of the tag; two plain char pointers
    // would compare addresses.
    if (QTest::currentDataTag() == QByteArrayLiteral("files after --")) {
        QCOMPARE(o.videoPath, QStringLiteral("-v.mp4"));
        QCOMPARE(o.commentsPath, QStringLiteral("--c.json"));
    }
    if (QTest::currentDataTag() == QByteArrayLiteral("every option")) {
        QCOMPARE(o.videoPath, QStringLiteral("v.mp4"));
        QCOMPARE(o.commentsPath, QStringLiteral("c.json"));
        QCOMPARE(o.outputPath, QStringLiteral("out.WEBM"));
        QCOMPARE(o.size, QSize(640, 360));
        // QCOMPARE compares doubles with a small relative tolerance, so fractions such as 29.97
        // need no exact bit match.
        QCOMPARE(o.fps, 29.97);
        QCOMPARE(o.from, 1.5);
        QCOMPARE(o.to, 9.0);
        QCOMPARE(o.crf, 40);
        QCOMPARE(o.settings.commentSpeed, 1.5);
        QCOMPARE(o.settings.outlineWidth, 3);
        QCOMPARE(o.settings.outlineStyle, OutlineStyle::Glow);
        QCOMPARE(o.settings.textEffect, TextEffect::Neon);
        QCOMPARE(o.settings.font, QStringLiteral("serif"));
        // The colour was given as "#00FF00" and is stored in lower case.
        QCOMPARE(o.settings.defaultColor, QStringLiteral("#00ff00"));
        QVERIFY(o.settings.forceColor);
        QCOMPARE(o.settings.display.opacityPercent, 40);
        QCOMPARE(o.settings.display.area, DisplayArea::UpperQuarter);
        QCOMPARE(o.settings.display.maxOnScreen, 25);
        // -3.25 lies halfway between two steps and goes away from zero, to -3.3.
        QCOMPARE(o.settings.display.offsetSeconds, -3.3); // on the settings' 0.1 s grid
    }
}

void TestCommandLine::renderProgress()
{
    // 120 of 300 frames at 30 fps in 2 s: 60 frames a second, twice real time, 3 s to go.
    QCOMPARE(renderProgressText(120, 300, 2.0, 30),
        QStringLiteral("40% 120/300 frames, 60.0 fps, 2.00x real time, 0:03 left"));
    // No time has passed, so there is no rate: both speeds print as zero instead of dividing by
    // zero, and the time left is omitted.
    QCOMPARE(renderProgressText(0, 300, 0, 30), QStringLiteral("0% 0/300 frames, 0.0 fps, 0.00x real time"));
    // A total of 0 stands for an unknown length: no percentage, no total and no time left. The
    // rates still hold: 90000 frames in 1000 s are 90 a second, and 90 / 25 is 3.60 times real
    // time.
    QCOMPARE(renderProgressText(90000, 0, 1000, 25), QStringLiteral("90000 frames, 90.0 fps, 3.60x real time"));
    // 99999 frames remain at one a second. 99999 s are 27 h (97200 s), 46 min (2760 s) and 39 s,
    // so from an hour up the time has three parts. One frame in 100000 still shows as 0%.
    QCOMPARE(renderProgressText(1, 100000, 1, 25),
        QStringLiteral("0% 1/100000 frames, 1.0 fps, 0.04x real time, 27:46:39 left"));
}

// An empty "asked" means that no box was given. The expected frames all have even sides and at
// least 2 pixels each way, whatever the box or the video.
void TestCommandLine::movieFrameSizes_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("natural"); // with the sample aspect ratio applied
    QTest::addColumn<QSize>("frame");
    QTest::newRow("the video's own size") << QSize() << QSize(1920, 1080) << QSize(1920, 1080);
    // Without a box an odd side loses one pixel: 853 becomes 852 and 481 becomes 480.
    QTest::newRow("odd sides, rounded down") << QSize() << QSize(853, 481) << QSize(852, 480);
    // 720 x 480 at 32:27 shows 853.3 x 480 (853 x 480 whole): once, not twice rounded.
    QTest::newRow("anamorphic NTSC") << QSize() << QSize(853, 480) << QSize(852, 480);
    // Fitting 853 into 852 scales the height to about 479.4, which must come out as 480 and not
    // drop to 478.
    QTest::newRow("anamorphic NTSC into its own box") << QSize(852, 480) << QSize(853, 480) << QSize(852, 480);
    // The width limits the fit: 400 / 320 is 1.25, and 180 * 1.25 is 225. In a box the odd result
    // goes up to 226, unlike the video's own odd size, which goes down.
    QTest::newRow("a square box") << QSize(400, 400) << QSize(320, 180) << QSize(400, 226);
    // The smaller of the two scales wins: 1280 / 640 is 2 but 720 / 480 is 1.5, so the frame is
    // 960 wide and fills only the height.
    QTest::newRow("a wide box") << QSize(1280, 720) << QSize(640, 480) << QSize(960, 720);
    // The box itself is made even first, 160 x 90, and a 16:9 picture fills that exactly.
    QTest::newRow("odd box") << QSize(161, 91) << QSize(320, 180) << QSize(160, 90);
    // The height limits the fit: 1080 * 720 / 1920 is 405, which becomes 406.
    QTest::newRow("portrait, rotated") << QSize(1280, 720) << QSize(1080, 1920) << QSize(406, 720);
    // A side never shrinks to 0, although 1 rounded down to an even number would.
    QTest::newRow("tiny") << QSize(1, 1) << QSize(320, 180) << QSize(2, 2);
    // With neither a box nor a picture size, 1280 x 720 is the fallback. With a box alone, as in
    // the next row, the box made even is the frame.
    QTest::newRow("no picture size") << QSize() << QSize() << QSize(1280, 720);
    QTest::newRow("no picture size, a box") << QSize(641, 361) << QSize() << QSize(640, 360);
}

void TestCommandLine::movieFrameSizes()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, natural);
    QTEST(recording::movieFrameSize(asked, natural), "frame");
}

void TestCommandLine::helpListsTheEffects()
{
    const QString help = helpText();
    // The list is written out by hand, so a new effect has to be added here. The pattern wants a
    // word start before the name and a comma or full stop right after it; that way "allaround360"
    // in the help cannot pass for "allaround".
    for (const char* effect : {"none", "rainbow", "typewriter", "bounce", "rotate", "shake", "pulse", "wave", "blink",
             "glitch", "neon", "zoomin", "fadein", "allaround", "allaround360"})
        QVERIFY2(help.contains(QRegularExpression(QStringLiteral("\\b%1[,.]").arg(QLatin1String(effect)))), effect);
    // These names come from the program's own list, so an action added there but left out of the
    // help fails without a change here.
    for (const QString& action : windowActionNames())
        QVERIFY2(help.contains(action), qPrintable(action));
    // Keeps each line of the help within 100 characters.
    for (const QString& line : help.split(u'\n'))
        QVERIFY2(line.size() <= 100, qPrintable(line));
}

void TestCommandLine::snapshotArguments()
{
    // The word "snapshot" itself is not passed. Width 0 is a valid outline width, and the font
    // list with its quotes, comma and space must arrive unchanged as one value.
    const SnapshotOptions o = parseSnapshotArguments(
        {"movie.mp4", "c.json", "--at", "12.5", "--size", "1280x720", "--speed", "1.5", "--outline-width", "0",
            "--outline", "double", "--effect", "allaround360", "--font", "'MS PGothic', sans-serif", "-o", "f.png"});
    QVERIFY2(o.ok(), qPrintable(o.error));
    QCOMPARE(o.videoPath, QStringLiteral("movie.mp4"));
    QCOMPARE(o.commentsPath, QStringLiteral("c.json"));
    QCOMPARE(o.outputPath, QStringLiteral("f.png"));
    QCOMPARE(o.atSeconds, 12.5);
    QCOMPARE(o.size, QSize(1280, 720));
    QCOMPARE(o.settings.commentSpeed, 1.5);
    QCOMPARE(o.settings.outlineWidth, 0);
    QCOMPARE(o.settings.outlineStyle, OutlineStyle::Double);
    QCOMPARE(o.settings.textEffect, TextEffect::AllAround360);
    QCOMPARE(o.settings.font, QStringLiteral("'MS PGothic', sans-serif"));

    // The shortest accepted call: two files, a time and an output. It also shows that time 0 is
    // valid and that an omitted size stays empty rather than being filled in by the parser.
    const SnapshotOptions defaults = parseSnapshotArguments({"v", "c", "--at", "0", "-o", "x.png"});
    QVERIFY(defaults.ok());
    QCOMPARE(defaults.settings.outlineStyle, OutlineStyle::Normal);
    QCOMPARE(defaults.settings.font, QStringLiteral("auto"));
    QVERIFY(defaults.size.isEmpty());
}

// Each row departs in one place from a complete call with two files, --at and -o, so that only
// that departure can cause the refusal. Keep new rows that way, since snapshotBadArguments() does
// not look at the reason.
void TestCommandLine::snapshotBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no time") << QStringList{"v", "c", "-o", "x.png"};
    QTest::newRow("no output") << QStringList{"v", "c", "--at", "1"};
    QTest::newRow("one file") << QStringList{"v", "--at", "1", "-o", "x.png"};
    QTest::newRow("negative time") << QStringList{"v", "c", "--at", "-1", "-o", "x.png"};
    QTest::newRow("time not a number") << QStringList{"v", "c", "--at", "inf", "-o", "x.png"};
    QTest::newRow("bad size") << QStringList{"v", "c", "--at", "1", "--size", "12x", "-o", "x.png"};
    QTest::newRow("zero size") << QStringList{"v", "c", "--at", "1", "--size", "0x10", "-o", "x.png"};
    QTest::newRow("speed out of range") << QStringList{"v", "c", "--at", "1", "--speed", "3", "-o", "x.png"};
    // 17 is refused, while 0 and 3 are accepted in the other tests.
    QTest::newRow("outline width 17") << QStringList{"v", "c", "--at", "1", "--outline-width", "17", "-o", "x.png"};
    QTest::newRow("unknown style") << QStringList{"v", "c", "--at", "1", "--outline", "thick", "-o", "x.png"};
    QTest::newRow("unknown effect") << QStringList{"v", "c", "--at", "1", "--effect", "spin", "-o", "x.png"};
    QTest::newRow("missing value") << QStringList{"v", "c", "--at", "1", "-o"};
    QTest::newRow("unknown option") << QStringList{"v", "c", "--at", "1", "--fps", "3", "-o", "x.png"};
    QTest::newRow("help is not an option here") << QStringList{"v", "c", "--at", "1", "--help", "-o", "x.png"};
    QTest::newRow("opacity 5 %") << QStringList{"v", "c", "--at", "1", "--comment-opacity", "5", "-o", "x.png"};
    // Opacity is given in percent, so a share such as 0.5 is refused instead of being read as
    // half.
    QTest::newRow("opacity as a share") << QStringList{"v", "c", "--at", "1", "--comment-opacity", "0.5", "-o", "x.png"};
    QTest::newRow("lower half") << QStringList{"v", "c", "--at", "1", "--display-area", "lower-half", "-o", "x.png"};
    QTest::newRow("negative cap") << QStringList{"v", "c", "--at", "1", "--max-comments", "-1", "-o", "x.png"};
    QTest::newRow("offset past a minute") << QStringList{"v", "c", "--at", "1", "--comment-offset", "61", "-o", "x.png"};
    // "nan" also converts without an error, and comparisons with it are false, so a range check
    // that only looks for values too small or too large would let it through.
    QTest::newRow("offset not a number") << QStringList{"v", "c", "--at", "1", "--comment-offset", "nan", "-o", "x.png"};
}
void TestCommandLine::snapshotBadArguments()
{
    QFETCH(QStringList, args);
    QVERIFY(!parseSnapshotArguments(args).ok());
}

// Every command refuses an unknown option and an option missing its value the
// same way, naming it; the window refuses an action it does not know.
void TestCommandLine::refusalsSayWhatIsWrong_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The message lists the actions in a fixed order, and the whole text is compared, so adding,
    // removing or reordering an action means editing this row.
    QTest::newRow("unknown action") << QStringList{"--action", "bogus"}
                                    << "unknown --action bogus (the actions: close-title, fullscreen, "
                                       "pointer-on-stage, play, record, speech-on, video-dialog, comments-dialog, "
                                       "font-dialog, color-dialog)";
    QTest::newRow("window size without a value") << QStringList{"--window-size"} << "--window-size needs a value";
    QTest::newRow("screenshot without a value") << QStringList{"v.mp4", "--screenshot"} << "--screenshot needs a value";
    QTest::newRow("action without a value") << QStringList{"--action"} << "--action needs a value";
    // --at is valid for snapshot but not for the window; the message names the option alone,
    // without its value.
    QTest::newRow("a headless option in the window") << QStringList{"--at", "3"} << "unknown option --at";
    QTest::newRow("snapshot, unknown") << QStringList{"snapshot", "v", "c", "--at", "1", "--help", "-o", "x.png"}
                                       << "unknown option --help";
    // --at and -o are missing here as well, yet the unknown option is what gets reported: it comes
    // before the check for what is absent.
    QTest::newRow("snapshot, a render option")
        << QStringList{"snapshot", "v", "c", "--fps", "3"} << "unknown option --fps";
    // The missing value is reported ahead of the missing -o.
    QTest::newRow("snapshot, no value") << QStringList{"snapshot", "v", "c", "--at"} << "--at needs a value";
    QTest::newRow("render, a snapshot option")
        << QStringList{"render", "v", "c", "-o", "x.mp4", "--at", "1"} << "unknown option --at";
    QTest::newRow("render, no value") << QStringList{"render", "v", "c", "-o"} << "-o needs a value";
}

void TestCommandLine::refusalsSayWhatIsWrong()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString error;
    // Sends each row to the parser its first word calls for. mid(1) drops that word, because the
    // snapshot and render parsers would otherwise take it for a file. The window's rows go whole
    // to parseCommandLine().
    if (args.value(0) == u"snapshot")
        error = parseSnapshotArguments(args.mid(1)).error;
    else if (args.value(0) == u"render")
        error = parseRenderArguments(args.mid(1)).error;
    else
        error = parseCommandLine(args).error;
    // The whole message must match, where renderOptions() asks only for a part of it.
    QCOMPARE(error, message);
}

// This main creates no application object, so the parsers, the help text and the size rule must
// work without one. The class is declared in a .cpp file, which is why its moc output is included
// below.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
