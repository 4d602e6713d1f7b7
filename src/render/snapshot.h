#pragma once
// The headless snapshot: the composed overlay frame (picture and comments) at a
// moment of a video, as the frame loop would draw it after playing from the
// start, written without a window.
//   snapshot VIDEO COMMENTS.json --at SECONDS [--size WxH] [--speed X]
//            [--outline-width N] [--outline STYLE] [--effect EFFECT]
//            [--font FAMILYLIST] [--color #rrggbb] [--force-color] -o FRAME.png|FRAME.jpg
#include "comment_store.h"
#include "frame_composer.h"
#include "viewer_settings.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumaflux {

struct SnapshotOptions {
    QString videoPath;
    QString commentsPath;
    QString outputPath;
    double atSeconds = 0;
    QSize size;              // empty: the picture's natural size
    ViewerSettings settings; // the start values with the options applied
    QString error;           // set when the arguments are unusable
    bool ok() const { return error.isEmpty(); }
};

// The picture file the output's ending names (.png; .jpg or .jpeg), any case.
enum class SnapshotFormat { Png, Jpeg };
std::optional<SnapshotFormat> snapshotFormatFor(const QString& path);

// Parses the arguments that follow the word "snapshot".
SnapshotOptions parseSnapshotArguments(const QStringList& args);

QString snapshotUsage();

// Applies one of the options that say how frames are composed, shared by the
// snapshot and the render command: --size, --speed, --outline-width, --outline,
// --effect, --color, --font (--force-color, which has no value, is set by the
// caller). Returns false when `name` is none of them; sets `error` when the
// value is unusable.
bool applyFrameOption(const QString& name, const QString& value, ViewerSettings& settings, QSize& size, QString& error);

// The names --effect takes, "none, rainbow, ..., allaround360".
QString textEffectNameList();

// An option's number: true when the text is a finite number.
bool readOptionNumber(const QString& text, double& value);

// Walks the arguments of the snapshot or the render command: words that are not
// options, and every word after "--", go to `positional`, --force-color and the frame options above are
// applied here, and every other option (with the word after it as its value)
// goes to `other`, which returns an error text (empty when it took the option).
// Returns the first error, or an empty text.
QString walkFrameArguments(const QStringList& args, ViewerSettings& settings, QSize& size, QStringList& positional,
    const std::function<QString(const QString& name, const QString& value)>& other);

// Replays playback from 0 to atSeconds at 120 frames a second (so comments get
// their lanes as they would have), then composes the frame at atSeconds in a
// surface fitted into `size` (the picture's natural size when empty, 1280 x 720
// when the source has none). The replay stops soon after the later of the
// video's end and the last comment's end, however late atSeconds is.
QImage renderSnapshot(
    PictureSource& source, CommentStore& store, const ViewerSettings& settings, double atSeconds, QSize size = {});

} // namespace lumaflux
