#pragma once
// The 16 x 16 premium badge: the television face as pixel art, black outline
// and white fill on transparency.
#include <QImage>

namespace lumaflux {

QImage makePremiumBadge();

} // namespace lumaflux
