#include "render/emoji_fallback.h"

#ifdef LUMAFLUX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace lumaflux {

void preferColourEmojiFallback()
{
#ifdef LUMAFLUX_HAVE_FONTCONFIG
    // Inserted right after the first family a text asks for (the first one
    // that is not the emoji face itself), once the system's own rules ran.
    // Weakly bound: a face asked for by name that is not installed must still
    // resolve to a text face, and faces for the language come first.
    static const char rules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test qual="any" name="family" compare="not_eq"><string>Noto Color Emoji</string></test>
    <edit name="family" mode="append" binding="weak"><string>Noto Color Emoji</string></edit>
  </match>
</fontconfig>
)";
    FcConfig* config = FcConfigGetCurrent();
    if (config)
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules), FcFalse);
#endif
}

} // namespace lumaflux
