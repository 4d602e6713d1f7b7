#pragma once
// The overlay item, which the renderer's library defines without Qt Quick's
// type registration, as the QML type OverlayItem of the player's views.
#include "render/overlay_item.h"

#include <QtQml/qqmlregistration.h>

namespace lumaflux {

struct OverlayItemType {
    Q_GADGET
    QML_FOREIGN(lumaflux::OverlayItem)
    QML_NAMED_ELEMENT(OverlayItem)
};

} // namespace lumaflux
