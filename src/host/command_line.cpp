#include "command_line.h"

namespace lumaflux {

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
    if (!args.isEmpty() && args.first() == u"export") {
        cl.mode = CommandLine::Mode::Export;
        if (args.size() != 3) {
            cl.mode = CommandLine::Mode::Error;
            cl.error = QStringLiteral("export needs two paths: COMMENTS.json OUT.json|OUT.csv");
            return cl;
        }
        cl.exportInput = args[1];
        cl.exportOutput = args[2];
        const QString lower = cl.exportOutput.toLower();
        if (!lower.endsWith(u".json") && !lower.endsWith(u".csv")) {
            cl.mode = CommandLine::Mode::Error;
            cl.error = QStringLiteral("the output name must end in .json or .csv");
        }
        return cl;
    }

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--quit-after") {
            bool ok = false;
            cl.quitAfterMs = i + 1 < args.size() ? args[++i].toInt(&ok) : -1;
            if (!ok || cl.quitAfterMs < 0) {
                cl.mode = CommandLine::Mode::Error;
                cl.error = QStringLiteral("--quit-after needs a number of milliseconds");
                return cl;
            }
        } else if (arg == u"--screenshot" && i + 1 < args.size()) {
            cl.screenshotPath = args[++i];
        } else if (arg == u"--window-size" && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(u'x');
            const int w = parts.size() == 2 ? parts[0].toInt() : 0;
            const int h = parts.size() == 2 ? parts[1].toInt() : 0;
            if (w <= 0 || h <= 0) {
                cl.mode = CommandLine::Mode::Error;
                cl.error = QStringLiteral("--window-size needs WIDTHxHEIGHT");
                return cl;
            }
            cl.windowSize = QSize(w, h);
        } else if (arg == u"--frame-stats") {
            cl.frameStats = true;
        } else if (arg == u"--scene-graph") {
            cl.sceneGraph = i + 1 < args.size() ? args[++i] : QString();
            if (cl.sceneGraph != u"auto" && cl.sceneGraph != u"software" && cl.sceneGraph != u"hardware") {
                cl.mode = CommandLine::Mode::Error;
                cl.error = QStringLiteral("--scene-graph needs auto, software or hardware");
                return cl;
            }
        } else if (arg == u"--action" && i + 1 < args.size()) {
            cl.actions << args[++i];
        } else if (arg.startsWith(u"--")) {
            cl.mode = CommandLine::Mode::Error;
            cl.error = QStringLiteral("unknown option %1").arg(arg);
            return cl;
        } else if (arg.toLower().endsWith(u".json") && cl.commentsPath.isEmpty()) {
            cl.commentsPath = arg;
        } else if (cl.videoPath.isEmpty()) {
            cl.videoPath = arg;
        } else {
            cl.mode = CommandLine::Mode::Error;
            cl.error = QStringLiteral("too many files: %1").arg(arg);
            return cl;
        }
    }
    return cl;
}

QString helpText()
{
    return QStringLiteral("lumaflux-radur: a video player that draws timed viewer comments over the picture.\n"
                          "\n"
                          "Usage:\n"
                          "  lumaflux-radur [VIDEO] [COMMENTS.json]\n"
                          "      Opens the player, with the video and the comment file when given.\n"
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
                          "  lumaflux-radur export COMMENTS.json OUT.json|OUT.csv\n"
                          "      Imports the comment file and writes it as the player's JSON or CSV export\n"
                          "      to OUT (by its ending), without opening a window.\n"
                          "      Exit status: 0 done, 1 a file could not be read or written,\n"
                          "      2 the comment file was refused (OUT is not created), 64 usage error.\n"
                          "\n"
                          "  lumaflux-radur snapshot VIDEO COMMENTS.json --at SECONDS [--size WxH] [--speed X]\n"
                          "                 [--outline-width N] [--outline STYLE] [--effect EFFECT]\n"
                          "                 [--font FAMILYLIST] [--color #rrggbb] [--force-color] -o FRAME.png\n"
                          "      Writes the frame at SECONDS with its comments, as playback from the start\n"
                          "      would show it, without opening a window. --color is the colour of comments\n"
                          "      that name none; --force-color gives it to every comment.\n"
                          "      Exit status: 0 done, 1 a file could not be read or written, 2 the comment\n"
                          "      file was refused, 64 usage error.\n"
                          "\n"
                          "  lumaflux-radur render VIDEO COMMENTS.json -o OUT.webm|OUT.mp4|OUT.mkv [--size WxH]\n"
                          "                 [--fps N] [--from S] [--to S] [--speed X] [--outline-width N]\n"
                          "                 [--outline STYLE] [--effect EFFECT] [--font FAMILYLIST]\n"
                          "                 [--color #rrggbb] [--force-color] [--crf N]\n"
                          "      Writes the video with its comments drawn over it, every frame as playback\n"
                          "      from the start would show it, and the video's sound. By OUT's ending:\n"
                          "      .webm VP9 + Opus, .mp4 H.264 + AAC, .mkv H.264 + Opus; the sound is copied\n"
                          "      when the container takes it as it is. --size and --fps default to the\n"
                          "      video's (sides rounded down to even; 23.976, 29.97 and 59.94 are the\n"
                          "      1000/1001 rates), --from and --to to its start and end; the look\n"
                          "      options are the snapshot's. --crf sets the quality (lower is better;\n"
                          "      default 21 for H.264, 33 for VP9). Progress goes to standard error. OUT\n"
                          "      is written under a temporary name in its folder and renamed when\n"
                          "      complete; Ctrl+C or SIGTERM ends it early with a complete shorter file\n"
                          "      (none before the first frame); a second one ends it at once, without a\n"
                          "      file.\n"
                          "      Exit status: 0 done, 1 the video or the comment file could not be read,\n"
                          "      2 the comment file was refused, 3 OUT could not be created, 4 writing OUT\n"
                          "      failed part-way (a full disk, ...), 5 an encoder is missing or failed,\n"
                          "      64 usage error, 130 stopped by Ctrl+C or SIGTERM.\n"
                          "\n"
                          "  export, snapshot and render open no window: they run with or without a display\n"
                          "  (whatever QT_QPA_PLATFORM says). snapshot and render refuse an output that is\n"
                          "  their video or comment file under any name (64). An output that exists keeps\n"
                          "  its permissions, and one you may not write is left alone (export and snapshot\n"
                          "  1, render 3).\n"
                          "\n"
                          "  lumaflux-radur --help | --version\n");
}

} // namespace lumaflux
