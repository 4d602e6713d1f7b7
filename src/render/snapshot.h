#pragma once
// The headless snapshot: the composed overlay frame (picture and comments) at a
// moment of a video, as the frame loop would draw it after playing from the
// start.
#include "comments/comment_store.h"
#include "render/frame_composer.h"
#include "render/viewer_settings.h"

#include <QImage>
#include <QSize>

namespace lumaflux {

// Replays playback from 0 to atSeconds at 120 frames a second (so comments get
// their lanes as they would have), then composes the frame at atSeconds in a
// surface fitted into `size` (the picture's natural size when empty, 1280 x 720
// when the source has none). The replay stops soon after the later of the
// video's end and the last comment's end, however late atSeconds is.
QImage renderSnapshot(
    PictureSource& source, CommentStore& store, const ViewerSettings& settings, double atSeconds, QSize size = {});

} // namespace lumaflux
