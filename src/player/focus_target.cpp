/*
 * Decides from a control's description whether it takes typing; an input kind outside the four
 * listed, even an empty one, counts as text entry.
 */
#include "player/focus_target.h"

namespace lumaflux {

bool isTextEntryTarget(const FocusTarget& t)
{
    if (!t.exists)
        return false;
    if (t.editable || t.dropDown)
        return true;
    if (t.input) {
        for (const char16_t* kind : {u"range", u"button", u"checkbox", u"radio"}) {
            if (t.inputKind.compare(QStringView(kind), Qt::CaseInsensitive) == 0)
                return false;
        }
        return true;
    }
    return false;
}

} // namespace lumaflux
