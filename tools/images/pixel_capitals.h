#pragma once
// Latin capitals drawn dot by dot, in a 5 x 7 and a 3 x 5 grid, for the
// letters the artwork writes. Letters stand one dot apart; a space is as wide
// as a letter.
#include "pixel_text.h"

#include <string_view>

namespace lumaflux {

enum class CapitalsSize { Small3x5, Large5x7 };

// The dots of text; a letter the font lacks is left blank.
DotGrid capitalDots(std::string_view text, CapitalsSize size);

} // namespace lumaflux
