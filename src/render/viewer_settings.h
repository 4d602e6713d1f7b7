#pragma once
// The viewer's settings: one value with every setting's start value. The
// title screen's controller edits it; the renderer reads it once per frame.
// Choices are kept as enums, parsed once when they are written.
#include "comments/comment_rules.h"
#include "render/comment_display.h"
#include "render/text_effects.h"
#include "render/text_look.h"

#include <QString>

namespace lumaflux {

enum class FontMode { Preset, File };

struct ViewerSettings {
    // Who the viewer is in the chat.
    QString myUserId = QStringLiteral("my_user");
    bool myPremium = true;
    QString commandText; // commands given to the viewer's own comments
    bool chatIdAsName = true;
    // How comments are drawn.
    FontMode fontMode = FontMode::Preset;
    QString font = QStringLiteral("auto"); // "auto" or a font-family list
    QString customFontFamily;              // set once a font file has loaded
    double commentSpeed = 1.0;             // 0.5 to 2.0 on a 0.1 grid
    int outlineWidth = 5;                  // 0 to 16
    OutlineStyle outlineStyle = OutlineStyle::Normal;
    TextEffect textEffect = TextEffect::None;
    QString defaultColor = kStandardCommentColor.toString(); // lower-case #rrggbb
    bool forceColor = false;
    CommentDisplay display; // opacity, area, cap and time offset
    // Reading comments aloud.
    bool speechOn = false;
    QString voicePreset = QStringLiteral("0"); // "0" to "4"
};

// The comment-speed setting as a factor; 1.0 when it is not a number or 0.
double speedFactorFrom(double commentSpeed);

// The setting's value ("preset" or "file"); anything else is the preset list.
FontMode fontModeFromName(QStringView name);
QString fontModeName(FontMode mode);
QString outlineStyleName(OutlineStyle style);

// The family list comments are drawn in: the custom font in file mode once one
// has loaded, else the preset choice, "auto" meaning the system's standard font.
QString commentFontFamily(const ViewerSettings& settings);

// The standard comment font list for the system the program runs on.
QString detectStandardCommentFont();

} // namespace lumaflux
