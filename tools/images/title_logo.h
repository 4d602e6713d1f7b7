#pragma once
// The title logo, 6143 x 1370 on transparency: the television set with its
// face at the left, the katakana name in a dot-matrix face at the right and a
// smaller line of Latin pixel capitals under it. Black line art, white fill.
#include <QImage>

namespace lumaflux {

inline constexpr int kTitleLogoWidth = 6143;
inline constexpr int kTitleLogoHeight = 1370;

// A null image when the pixel face is not installed.
QImage makeTitleLogo();

} // namespace lumaflux
