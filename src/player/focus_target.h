#pragma once
// The focused control as the keyboard rules see it.
#include <QString>

namespace lumaflux {

struct FocusTarget {
    bool exists = false;   // false: nothing has focus
    bool editable = false; // editable content or a multi-line text field
    bool dropDown = false; // a drop-down list
    bool input = false;    // a single-line input control of some kind
    QString inputKind;     // its kind: "text", "range", "checkbox", "button", "file", "color", ...
    bool isCheckbox() const { return input && inputKind.compare(u"checkbox", Qt::CaseInsensitive) == 0; }
};

// Whether a focused control takes typing, so that the shortcuts stand back.
bool isTextEntryTarget(const FocusTarget& target);

} // namespace lumaflux
