#pragma once

namespace lumaflux {

// On Windows, declares the process per-monitor DPI aware before any window
// exists: per-monitor version 2 where the system has it, else per-monitor,
// else system-wide. The manifest carries no DPI setting, so this is the one
// place that decides (Qt's own later request finds it made and stays quiet).
// Elsewhere it does nothing.
void declareDpiAwareness();

} // namespace lumaflux
