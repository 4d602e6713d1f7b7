#pragma once
// Where and when each comment stands in a subtitle script: the lanes the frame
// loop gives them when playback runs from the start (the same replay as the
// snapshot's and the render command's), the rows, sizes, colours and measured
// widths of the program's own drawing.
#include "comments/comment_store.h"
#include "render/ass_subtitles.h"
#include "render/viewer_settings.h"

#include <QFont>
#include <QSize>

namespace lumaflux {

// The script for the store's shown comments on a picture of `size`. Replays
// the frame loop over the whole store: the comments keep the lanes it gives.
// Hidden comments get none and are left out, as are those the loop never
// shows (ended before 0) and empty ones.
AssScript placeCommentsForAss(CommentStore& store, const ViewerSettings& settings, QSize size);

// The face Qt draws the font's Japanese text with, and its cell as libass
// measures it (the OS/2 table's Windows ascent and descent; the font's own
// ascent and descent where it has none).
AssFace assFaceFor(const QFont& font);

} // namespace lumaflux
