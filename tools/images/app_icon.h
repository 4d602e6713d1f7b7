#pragma once
// The application icon: a television set with two antennas and two short
// feet, its frame in black and white bands around a white screen, on the
// screen a black speech bubble with the product name in white pixel capitals
// in three lines; transparent around. Each size is laid out on its own pixel
// grid, so the small ones stay crisp instead of being shrunk.
#include <QImage>

#include <array>

namespace lumaflux {

// The sizes the icon is drawn at.
inline constexpr std::array<int, 7> kIconSizes{16, 24, 32, 48, 64, 128, 256};

// A null image for a size that is not in kIconSizes.
QImage makeAppIcon(int size);

} // namespace lumaflux
