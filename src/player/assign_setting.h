#pragma once
// A controller's setting written once: stored and its change signal sent only
// when the value is new, so bindings do not loop and views do not redraw for nothing.

namespace lumaflux {

template <typename Owner, typename T>
void assign(T& member, const T& value, void (Owner::*changed)(), Owner* owner)
{
    if (member == value)
        return;
    member = value;
    emit(owner->*changed)();
}

} // namespace lumaflux
