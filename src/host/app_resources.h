#pragma once
// What the program carries inside itself besides its views: the application
// icon in every size it is drawn at, and the page's Latin face.
#include <QIcon>
#include <QStringList>

namespace lumaflux {

// The icon of the window and of the dialogs: the 32 x 32 artwork, with the
// other sizes for desktops that ask for them.
QIcon applicationIcon();

// Loads the bundled 'Plus Jakarta Sans' (weights 400, 600, 700); returns the
// families that loaded, once each.
QStringList loadBundledFonts();

} // namespace lumaflux
