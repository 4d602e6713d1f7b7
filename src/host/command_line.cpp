#include "host/command_line.h"

#include "comments/comment_import.h"
#include "host/frame_options.h"
#include "host/option_table.h"

namespace lumaflux {

namespace {

const QString kPlayerUsage = QStringLiteral("usage: lumaflux-radur [options] [VIDEO] [COMMENTS]");
const QString kExportUsage = QStringLiteral("usage: lumaflux-radur export COMMENTS OUT.json|OUT.csv\n"
                                            "       lumaflux-radur export COMMENTS OUT.ass [--size WxH] [--speed X]");

CommandLine usageError(const QString& message, const QString& usage)
{
    CommandLine cl;
    cl.mode = CommandLine::Mode::Error;
    cl.error = message;
    cl.usage = usage;
    return cl;
}

// The words after "export": two paths, and for an .ass output the picture's
// size, the comments' speed and how much of them shows.
CommandLine parseExport(const QStringList& args)
{
    const CommandWords words = readCommandWords(args, CommandKind::Export);
    if (!words.error.isEmpty())
        return usageError(words.error, kExportUsage);
    if (words.files.size() != 2)
        return usageError(QStringLiteral("export needs two paths: COMMENTS OUT.json|OUT.csv|OUT.ass"), kExportUsage);
    CommandLine cl;
    cl.mode = CommandLine::Mode::Export;
    cl.exportInput = words.files[0];
    cl.exportOutput = words.files[1];
    const auto fail = [&cl](const QString& message) {
        CommandLine refused = usageError(message, kExportUsage);
        refused.exportOutput = cl.exportOutput;
        return refused;
    };
    const QString lower = cl.exportOutput.toLower();
    const bool subtitles = isSubtitleFileName(cl.exportOutput);
    if (!lower.endsWith(u".json") && !lower.endsWith(u".csv") && !subtitles)
        return fail(QStringLiteral("the output name must end in .json, .csv or .ass"));
    ViewerSettings settings;
    for (const auto& [name, value] : words.options) {
        if (!subtitles)
            return fail(QStringLiteral("%1 is for an .ass output only").arg(name));
        QString error;
        applyFrameOption(name, value, settings, cl.exportPicture.size, error);
        if (!error.isEmpty())
            return fail(error);
    }
    cl.exportPicture.commentSpeed = settings.commentSpeed;
    cl.exportPicture.display = settings.display;
    return cl;
}

// text in lines of at most `width` characters, each indented, broken at spaces.
QString wrapped(const QString& text, int indent, int width)
{
    const QString margin(indent, u' ');
    QString lines;
    QString line;
    for (const QString& word : text.split(u' ')) {
        if (!line.isEmpty() && margin.size() + line.size() + 1 + word.size() > width) {
            lines += margin + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return line.isEmpty() ? lines : lines + margin + line + u'\n';
}

} // namespace

bool isSubtitleFileName(const QString& path)
{
    return path.endsWith(u".ass", Qt::CaseInsensitive);
}

CommandLine parseCommandLine(const QStringList& args)
{
    CommandLine cl;
    if (!args.isEmpty() && (args.first() == u"--help" || args.first() == u"-h")) {
        cl.mode = CommandLine::Mode::Help;
        return cl;
    }
    if (!args.isEmpty() && args.first() == u"--version") {
        cl.mode = CommandLine::Mode::Version;
        return cl;
    }
    if (!args.isEmpty() && args.first() == u"snapshot") {
        cl.mode = CommandLine::Mode::Snapshot;
        cl.snapshotArgs = args.mid(1);
        return cl;
    }
    if (!args.isEmpty() && args.first() == u"render") {
        cl.mode = CommandLine::Mode::Render;
        cl.renderArgs = args.mid(1);
        return cl;
    }
    if (!args.isEmpty() && args.first() == u"export")
        return parseExport(args.mid(1));

    // A word that is not an option is a file: the first ending in .json or .xml
    // the comments, another the video.
    const CommandWords words = readCommandWords(args, CommandKind::Player);
    for (const QString& file : words.files) {
        if (isCommentFileName(file) && cl.commentsPath.isEmpty())
            cl.commentsPath = file;
        else if (cl.videoPath.isEmpty())
            cl.videoPath = file;
    }
    const auto fail = [&cl](const QString& message) {
        CommandLine failed = usageError(message, kPlayerUsage);
        failed.videoPath = cl.videoPath;
        failed.commentsPath = cl.commentsPath;
        return failed;
    };
    if (!words.error.isEmpty())
        return fail(words.error);
    if (words.files.size() > 2)
        return fail(QStringLiteral("too many files: %1").arg(words.files[2]));
    for (const auto& [name, value] : words.options) {
        if (name == u"--quit-after") {
            bool ok = false;
            cl.quitAfterMs = value.toInt(&ok);
            if (!ok || cl.quitAfterMs < 0)
                return fail(QStringLiteral("--quit-after needs a number of milliseconds"));
        } else if (name == u"--screenshot") {
            cl.screenshotPath = value;
        } else if (name == u"--window-size") {
            const QStringList parts = value.split(u'x');
            const int w = parts.size() == 2 ? parts[0].toInt() : 0;
            const int h = parts.size() == 2 ? parts[1].toInt() : 0;
            if (w <= 0 || h <= 0)
                return fail(QStringLiteral("--window-size needs WIDTHxHEIGHT"));
            cl.windowSize = QSize(w, h);
        } else if (name == u"--frame-stats") {
            cl.frameStats = true;
        } else if (name == u"--no-settings") {
            cl.noSettings = true;
        } else if (name == u"--scene-graph") {
            cl.sceneGraph = value;
            if (value != u"auto" && value != u"software" && value != u"hardware")
                return fail(QStringLiteral("--scene-graph needs auto, software or hardware"));
        } else if (name == u"--action") {
            if (!windowActionNames().contains(value))
                return fail(QStringLiteral("unknown --action %1 (the actions: %2)")
                                .arg(value, windowActionNames().join(QStringLiteral(", "))));
            cl.actions << value;
        }
    }
    return cl;
}

QString helpText()
{
    return QStringLiteral("lumaflux-radur: a video player that draws timed viewer comments over the picture.\n"
                          "\n"
                          "Usage:\n"
                          "  lumaflux-radur [VIDEO] [COMMENTS]\n"
                          "      Opens the player, with the video and the comment file when given; without\n"
                          "      them, with those of the last run. The settings, the filters and the last\n"
                          "      files are kept between runs in ~/.config/lumaflux/lumaflux-radur.conf.\n"
                          "      --no-settings     start from the defaults and keep nothing (also when the\n"
                          "                        environment variable LUMAFLUX_NO_SETTINGS is set)\n"
                          "      --quit-after MS   close the window after MS milliseconds (automated checks)\n"
                          "      --screenshot PNG  with --quit-after: save the window's picture first\n"
                          "      --window-size WxH start with this inner size\n"
                          "      --action NAME     drive the window into a state first: close-title,\n"
                          "                        fullscreen, pointer-on-stage, play, record, speech-on,\n"
                          "                        video-dialog, comments-dialog, font-dialog,\n"
                          "                        color-dialog (repeatable)\n"
                          "      --frame-stats     print the window's frame timing when it closes\n"
                          "      --scene-graph auto|software|hardware\n"
                          "                        how the window is drawn. auto (the default): Qt Quick's\n"
                          "                        software renderer when OpenGL is only a software\n"
                          "                        rasteriser (llvmpipe, softpipe, SwiftShader, ...), the\n"
                          "                        graphics card otherwise. The environment variable\n"
                          "                        LUMAFLUX_SCENE_GRAPH takes the same words; the option\n"
                          "                        wins over it, and QT_QUICK_BACKEND over both.\n"
                          "\n"
                          "  lumaflux-radur export COMMENTS OUT.json|OUT.csv\n"
                          "      Imports the comment file (JSON or XML, told by content) and writes it as\n"
                          "      the player's JSON or CSV export to OUT (by its ending), without opening a\n"
                          "      window.\n"
                          "      Exit status: 0 done, 1 a file could not be read or written,\n"
                          "      2 the comment file was refused (OUT is not created), 64 usage error.\n"
                          "\n"
                          "  lumaflux-radur export COMMENTS OUT.ass [--size WxH] [--speed X]\n"
                          "                 [--comment-opacity PERCENT] [--display-area AREA]\n"
                          "                 [--max-comments N] [--comment-offset SECONDS]\n"
                          "      Writes the comments as an ASS subtitle script for a picture of --size\n"
                          "      (default 1920x1080) at the comment speed --speed (0.5 to 2, default 1):\n"
                          "      each comment in the lane, row, size and colour the player gives it, the\n"
                          "      scrolling ones moving as drawn; the display options are the snapshot's.\n"
                          "      The exit statuses are the export's; an OUT that is the comment file\n"
                          "      (under any name) is refused (64).\n"
                          "\n"
                          "  lumaflux-radur snapshot VIDEO COMMENTS --at SECONDS [--size WxH] [--speed X]\n"
                          "                 [--outline-width N] [--outline STYLE] [--effect EFFECT]\n"
                          "                 [--font FAMILYLIST] [--color #rrggbb] [--force-color]\n"
                          "                 [--comment-opacity PERCENT] [--display-area AREA]\n"
                          "                 [--max-comments N] [--comment-offset SECONDS]\n"
                          "                 -o FRAME.png|FRAME.jpg\n"
                          "      Writes the frame at SECONDS with its comments, as playback from the start\n"
                          "      would show it, without opening a window: a PNG picture, or a JPEG one for\n"
                          "      an OUT ending in .jpg or .jpeg. --size is a box the picture is fitted into,\n"
                          "      its shape kept (a 16:9 video at --size 400x400 gives 400 x 225); the\n"
                          "      default is the video's display size. --speed is the comments' speed (0.5\n"
                          "      to 2), --outline-width 0 to 16 (default 5), --outline normal, glow, double\n"
                          "      or shadow; --effect is one of\n"
                          "%1"
                          "      --color is the colour of comments that name none; --force-color gives it\n"
                          "      to every comment. --comment-opacity draws the comments at 10 to 100 %\n"
                          "      (default 100); --display-area keeps scrolling comments to the upper part\n"
                          "      of the picture: whole (default), upper-3/4, upper-half or upper-1/4;\n"
                          "      --max-comments N leaves off comments that would be more than N on the\n"
                          "      picture at once (0, the default: no cap); --comment-offset shows every\n"
                          "      comment SECONDS later (-60 to 60, negative: earlier; default 0).\n"
                          "      Exit status: 0 done, 1 a file could not be read or written, 2 the comment\n"
                          "      file was refused, 64 usage error.\n"
                          "\n"
                          "  lumaflux-radur render VIDEO COMMENTS -o OUT.webm|OUT.mp4|OUT.mkv [--size WxH]\n"
                          "                 [--fps N] [--from S] [--to S] [--speed X] [--outline-width N]\n"
                          "                 [--outline STYLE] [--effect EFFECT] [--font FAMILYLIST]\n"
                          "                 [--color #rrggbb] [--force-color] [--comment-opacity PERCENT]\n"
                          "                 [--display-area AREA] [--max-comments N]\n"
                          "                 [--comment-offset SECONDS] [--crf N]\n"
                          "      Writes the video with its comments drawn over it, every frame as playback\n"
                          "      from the start would show it, and the video's sound. By OUT's ending:\n"
                          "      .webm VP9 + Opus, .mp4 H.264 + AAC, .mkv H.264 + Opus; the sound is copied\n"
                          "      when the container takes it as it is. --size is a box, as for snapshot:\n"
                          "      the frame has the picture's shape with even sides, each rounded once to\n"
                          "      the nearest even number within the box (a 16:9 video at --size 400x400\n"
                          "      gives 400 x 226, an anamorphic 720 x 480 NTSC video 852 x 480 by\n"
                          "      default). --fps defaults to the video's (23.976, 29.97 and 59.94 are the\n"
                          "      1000/1001 rates), --from and --to to its start and end; the look and\n"
                          "      display options are the snapshot's. --crf sets the quality (lower is\n"
                          "      better; default 21 for H.264, 33 for VP9); --crf 0 makes lossless H.264,\n"
                          "      in a profile (High 4:4:4 Predictive) that browsers and most phones do\n"
                          "      not play. Progress goes to standard error. OUT is written under a\n"
                          "      temporary name in its folder and renamed when complete; Ctrl+C or\n"
                          "      SIGTERM ends it early with a complete shorter file (none before the\n"
                          "      first frame); a second one ends it at once, without a file.\n"
                          "      Exit status: 0 done, 1 the video or the comment file could not be read,\n"
                          "      2 the comment file was refused, 3 OUT could not be created, 4 writing OUT\n"
                          "      failed part-way (a full disk, ...), 5 an encoder is missing or failed,\n"
                          "      64 usage error, 130 stopped by Ctrl+C or SIGTERM.\n"
                          "\n"
                          "  export, snapshot and render open no window: they run with or without a display\n"
                          "  (whatever QT_QPA_PLATFORM says). snapshot and render refuse an output that is\n"
                          "  their video or comment file under any name (64). An output that exists keeps\n"
                          "  its permissions, and one you may not write is left alone (export and snapshot\n"
                          "  1, render 3). \"--\" ends the options: the words after it are files, even\n"
                          "  when they begin with \"-\".\n"
                          "\n"
                          "  lumaflux-radur --help | --version\n")
        .arg(wrapped(textEffectNameList() + u'.', 8, 80));
}

} // namespace lumaflux
