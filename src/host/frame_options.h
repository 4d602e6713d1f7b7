#pragma once
// The options of the snapshot and the render command that say how frames are
// composed: --size, --speed, --outline-width, --outline, --effect, --font,
// --color, --force-color, and how much of the comments shows and when:
// --comment-opacity, --display-area, --max-comments, --comment-offset.
#include "render/viewer_settings.h"

#include <QSize>
#include <QString>

namespace lumaflux {

// Applies one of them. Returns false when `name` is none of them; sets `error`
// when the value is unusable.
bool applyFrameOption(const QString& name, const QString& value, ViewerSettings& settings, QSize& size, QString& error);

// The names --effect takes, "none, rainbow, ..., allaround360".
QString textEffectNameList();

// An option's number: true when the text is a finite number.
bool readOptionNumber(const QString& text, double& value);

} // namespace lumaflux
