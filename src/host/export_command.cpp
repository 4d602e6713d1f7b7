/*
 * Runs the headless export and holds two checks for commands that read comment files. An .ass
 * output goes to the subtitle exporter at once; otherwise the input is imported into a store and
 * written out as CSV or JSON. Failures are printed where they occur and travel upwards as exit
 * codes, with 0 for success.
 */
#include "host/export_command.h"

#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "comments/comment_store.h"
#include "comments/download_saver.h"
#include "comments/local_path.h"
#include "comments/output_rules.h"
#include "host/command_line.h"
#include "host/command_messages.h"
#include "host/subtitle_export.h"

#include <QFile>

namespace lumaflux {

int loadCommentFile(const QString& path, CommentStore& store)
{
    QFile input;
    QString error;
    if (!openForReading(input, path, error)) {
        printError(QStringLiteral("cannot read %1: %2").arg(path, error));
        return kExitIoError;
    }
    // An unreadable file and an unusable one give different exit codes; in both cases the store
    // keeps what it had.
    ImportResult imported = importCommentFile(input.readAll(), defaultImportContext());
    if (!imported.batch) {
        printError(kImportFailedMessage);
        return kExitInvalidJson;
    }
    store.replaceAll(std::move(*imported.batch));
    return kExitOk;
}

int refuseOutputOverInput(const QString& outputPath, const QStringList& inputPaths)
{
    for (const QString& input : inputPaths) {
        if (isSameFile(outputPath, input)) {
            printError(QStringLiteral("not writing %1: it is the same file as the input %2").arg(outputPath, input));
            return kExitUsage;
        }
    }
    return kExitOk;
}

int runExportCommand(const QString& inputPath, const QString& outputPath, const SubtitlePicture& picture)
{
    if (isSubtitleFileName(outputPath))
        return runSubtitleExport(inputPath, outputPath, picture);
    CommentStore store;
    // A non-zero code means the reason is already printed, so it is only passed on.
    if (const int failed = loadCommentFile(inputPath, store))
        return failed;

    // Any ending other than .csv, in either case, gives JSON.
    const bool csv = outputPath.toLower().endsWith(u".csv");
    const SaveResult saved = writeFileAtomically(outputPath, [&](QIODevice& file) {
        // A short write counts as failure, so the sink compares the byte count with the chunk's
        // size.
        const ExportSink sink = [&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); };
        return csv ? writeCsvExport(store.comments(), sink) : writeJsonExport(store.comments(), sink);
    });
    if (!saved.ok) {
        printError(QStringLiteral("cannot write %1: %2").arg(outputPath, saved.error));
        return kExitIoError;
    }
    return kExitOk;
}

} // namespace lumaflux
