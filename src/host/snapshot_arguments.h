#pragma once
// The words of the snapshot command:
//   snapshot VIDEO COMMENTS --at SECONDS [--size WxH] [--speed X]
//            [--outline-width N] [--outline STYLE] [--effect EFFECT]
//            [--font FAMILYLIST] [--color #rrggbb] [--force-color] -o FRAME.png|FRAME.jpg
#include "render/viewer_settings.h"

#include <QSize>
#include <QString>
#include <QStringList>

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

} // namespace lumaflux
