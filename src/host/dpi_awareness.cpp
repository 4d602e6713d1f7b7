/*
 * Declares the process DPI aware through the newest Windows call that works. The newer calls are
 * fetched by name, so the program still starts where they are absent. On other platforms the
 * function is empty.
 */
#include "host/dpi_awareness.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumaflux {

#ifdef Q_OS_WIN
namespace {

// The newer calls are looked up at run time: Windows versions before 10
// (1703) and 8.1 lack them.
template <typename Function>
Function lookUp(const wchar_t* library, const char* name)
{
    // The library is not released, because the returned pointer is valid only while it stays
    // loaded.
    HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

void declareDpiAwareness()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // A call that exists but fails also falls through to the next older one.
    if (const auto setContext = lookUp<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        if (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))))
            return;
    }
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (const auto setAwareness = lookUp<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        constexpr int kPerMonitorDpiAware = 2; // PROCESS_PER_MONITOR_DPI_AWARE
        if (SUCCEEDED(setAwareness(kPerMonitorDpiAware)))
            return;
    }
    SetProcessDPIAware();
}
#else
void declareDpiAwareness() { }
#endif

} // namespace lumaflux
