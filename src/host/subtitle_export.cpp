/*
 * Writes a comment file out as an ASS script: load, place, then save. Each step that fails ends
 * the run with its exit code, and the output is not written until the whole script text exists.
 */
#include "host/subtitle_export.h"

#include "comments/comment_store.h"
#include "comments/download_saver.h"
#include "host/command_messages.h"
#include "host/export_command.h"
#include "render/ass_placement.h"

namespace lumaflux {

int runSubtitleExport(const QString& inputPath, const QString& outputPath, const SubtitlePicture& picture)
{
    if (const int refused = refuseOutputOverInput(outputPath, {inputPath}))
        return refused;
    CommentStore store;
    if (const int failed = loadCommentFile(inputPath, store))
        return failed;

    // Speed and display come from the caller's picture, the rest keeps its defaults; the picture's
    // size goes to the placement separately.
    ViewerSettings settings; // the player's start values, as snapshot and render take them
    settings.commentSpeed = picture.commentSpeed;
    settings.display = picture.display;
    const AssScript script = placeCommentsForAss(store, settings, picture.size);
    const SaveResult saved = writeFileAtomically(outputPath, assScriptText(script).toUtf8());
    if (!saved.ok) {
        printError(QStringLiteral("cannot write %1: %2").arg(outputPath, saved.error));
        return kExitIoError;
    }
    return kExitOk;
}

} // namespace lumaflux
