#pragma once
// The installed colour emoji face and the size a browser draws it at. Qt sizes
// a bitmap colour face by its picture strike, a sixth smaller than browsers,
// which size every face by its own metrics; emoji beside letters then look
// too small. The overlay, the chat and the interface's labels all draw emoji
// at the browser's size through the scale found here.
#include <QString>

namespace lumaflux {

// "Noto Color Emoji" or another installed colour emoji face, or an empty name.
const QString& colourEmojiFace();

// The factor from Qt's size of a colour face to a browser's (1 for a face that
// is not a bitmap face), found once per face on a grinning face emoji.
double colourFaceScale(const QString& face);

// The pixel size to ask of the colour face for emoji beside letters of
// pixelSize: of the two sizes around the scaled one, the one whose advance
// comes nearer a browser's (Qt's advances of a bitmap face move in steps).
int colourFacePixelSize(const QString& face, int pixelSize);

} // namespace lumaflux
