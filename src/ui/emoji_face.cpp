/*
 * Gives labels the colour emoji family and its matching size, or the letter size without a face.
 */
#include "ui/emoji_face.h"

#include "emoji/colour_emoji_face.h"

namespace lumaflux {

QString EmojiFace::family() const
{
    return colourEmojiFace();
}

int EmojiFace::pixelSize(int letterPixelSize) const
{
    return colourEmojiFace().isEmpty() ? letterPixelSize : colourFacePixelSize(colourEmojiFace(), letterPixelSize);
}

} // namespace lumaflux
