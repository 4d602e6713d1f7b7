#pragma once

namespace lumaflux {

// Makes the colour emoji face the first fallback after whatever face a text
// asks for, as a browser does: without it the font matcher reaches
// monochrome symbol faces first, so "👍🏻" shows as a plain hand beside a
// colour swatch and sequences such as "👨‍👩‍👧" fall apart. Call before the
// first text is laid out. Does nothing where fontconfig is not used.
void preferColourEmojiFallback();

} // namespace lumaflux
