#pragma once
// The application icon's files for installers and desktops.
#include <QByteArray>

namespace lumaflux {

// icon.ico: one group of six PNG images, 32, 16, 24, 48, 64 and 256 pixels.
QByteArray makeAppIco();

// icon.icns: the PNG sizes macOS asks for, 16 to 256 and their doubles.
QByteArray makeAppIcns();

} // namespace lumaflux
