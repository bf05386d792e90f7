/*
 * Scales window geometry from 96-DPI logical pixels to the physical pixels of a monitor.
 * dpiOfMonitorNearest reads the effective DPI of the monitor nearest a point, and scaleToDpi
 * multiplies every field by that DPI over 96. physicalGeometry joins the two at the geometry's
 * origin, and enableNonClientDpiScaling binds its system function at run time.
 */
#include "dpi_geometry.h"

#include <shellscalingapi.h>

namespace corvella::win32 {

WindowGeometry scaleToDpi(const WindowGeometry &logical, unsigned dpi)
{
    // A DPI of zero counts as the base, so the scale is 1.0; 120 DPI gives 1.25.
    const double scale = static_cast<double>(dpi ? dpi : kBaseDpi) / kBaseDpi;
    return {static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale),
            static_cast<int>(logical.width * scale), static_cast<int>(logical.height * scale)};
}

unsigned dpiOfMonitorNearest(POINT point)
{
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    // A zero reading falls back to the base just like a failed call; only the horizontal value is
    // used.
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) ||
        dpiX == 0) {
        return kBaseDpi;
    }
    return dpiX;
}

WindowGeometry physicalGeometry(const WindowGeometry &logical)
{
    return scaleToDpi(logical, dpiOfMonitorNearest(POINT{logical.x, logical.y}));
}

void enableNonClientDpiScaling(HWND window)
{
    using EnableFn = BOOL(WINAPI *)(HWND);
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32) {
        return;
    }
    auto enable = reinterpret_cast<EnableFn>(
        reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) {
        enable(window);
    }
}

} // namespace corvella::win32
