#pragma once
// The viewer settings the renderer reads once per frame, with their start values.
#include <QString>

namespace lumaflux {

struct ViewerSettings {
    QString fontMode = QStringLiteral("preset");    // "preset" or "file"
    QString font = QStringLiteral("auto");          // "auto" or a font-family list
    QString customFontFamily;                        // set once a font file has loaded
    double commentSpeed = 1.0;                       // 0.5 to 2.0
    int outlineWidth = 5;                            // 0 to 16
    QString outlineStyle = QStringLiteral("normal");
    QString textEffect = QStringLiteral("none");
    QString defaultColor = QStringLiteral("#ffffff");
    bool forceColor = false;
};

// The family list comments are drawn in: the custom font in file mode once one
// has loaded, else the preset choice, "auto" meaning the system's standard font.
QString commentFontFamily(const ViewerSettings& settings);

// The standard comment font list for the system the program runs on.
QString detectStandardCommentFont();

} // namespace lumaflux
