/*
 * Collects what FFmpeg logs and hands it out after the program's own message. Once
 * holdFfmpegReports has installed the callback, holdReport joins FFmpeg's pieces into lines and
 * stores each new one in a shared, mutex-guarded record. printError and printFfmpegReports both
 * empty that record through takeFfmpegReports, so a report printed with a message is not printed
 * again at the end.
 */
#include "host/command_messages.h"

#include "comments/local_path.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>

namespace lumaflux {

namespace {

constexpr int kMaxReports = 30;

struct HeldReports {
    std::mutex mutex;
    QByteArray partial; // a report whose line has not ended yet
    QStringList lines;
    int leftOut = 0;
    int printPrefix = 1; // FFmpeg's own state: the next piece starts a line
};

HeldReports& held()
{
    static HeldReports reports;
    return reports;
}

// "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d0c0] moov atom not found" without the address
// and the brackets.
QString reportLine(const QByteArray& line)
{
    QByteArray text = line.trimmed();
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        const qsizetype at = text.indexOf(" @ 0x");
        if (close > 0) {
            const QByteArray source = text.mid(1, (at > 0 && at < close ? at : close) - 1);
            text = source + ':' + text.mid(close + 1);
        }
    }
    return pathFromNative(text);
}

extern "C" void holdReport(void* object, int level, const char* format, va_list arguments)
{
    // An installed callback replaces FFmpeg's default one, which did this filtering; higher levels
    // are less severe.
    if (level > av_log_get_level())
        return;
    HeldReports& reports = held();
    std::lock_guard lock(reports.mutex);
    char piece[1024];
    av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &reports.printPrefix);
    reports.partial += piece;
    // One piece may end several lines or none; an unfinished rest waits in partial for the next
    // call.
    for (qsizetype end = reports.partial.indexOf('\n'); end >= 0; end = reports.partial.indexOf('\n')) {
        const QString line = reportLine(reports.partial.left(end));
        reports.partial.remove(0, end + 1);
        if (line.isEmpty() || reports.lines.contains(line))
            continue;
        if (reports.lines.size() < kMaxReports)
            reports.lines << line;
        else
            ++reports.leftOut;
    }
}

void writeReports(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stderr, "  %s\n", nativePath(line).constData());
}

} // namespace

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", nativePath(message).constData());
    writeReports(takeFfmpegReports());
}

void holdFfmpegReports()
{
    av_log_set_level(AV_LOG_ERROR); // the encoders' and muxers' chatter is not for the user
    av_log_set_callback(holdReport);
}

QStringList takeFfmpegReports()
{
    HeldReports& reports = held();
    std::lock_guard lock(reports.mutex);
    QStringList lines = std::move(reports.lines);
    // A moved-from list has no promised content, so it is cleared explicitly.
    reports.lines.clear();
    if (reports.leftOut > 0)
        lines << QStringLiteral("(%1 more FFmpeg reports left out)").arg(reports.leftOut);
    reports.leftOut = 0;
    return lines;
}

void printFfmpegReports()
{
    writeReports(takeFfmpegReports());
}

} // namespace lumaflux
