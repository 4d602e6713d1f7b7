#pragma once
// Characters that are emoji but shown as text unless followed by the emoji
// variation selector (U+FE0F): a browser draws "❤" from a text face and "❤️"
// as a colour picture.

namespace lumaflux {

bool isTextDefaultEmoji(char32_t u);

} // namespace lumaflux
