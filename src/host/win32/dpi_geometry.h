#pragma once
// Window geometry given in logical pixels (96 DPI) turned into the physical pixels of the
// monitor the window opens on.

#include <windows.h>

namespace corvella::win32 {

inline constexpr unsigned kBaseDpi = 96;

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};

// Each product truncated to whole pixels: (10, 10) 1280 x 720 at 144 DPI is (15, 15) 1920 x 1080.
WindowGeometry scaleToDpi(const WindowGeometry &logical, unsigned dpi);

// The effective DPI of the monitor nearest to `point`; the base DPI when it cannot be read.
unsigned dpiOfMonitorNearest(POINT point);

// `logical` scaled for the monitor nearest to its origin.
WindowGeometry physicalGeometry(const WindowGeometry &logical);

// Lets the system scale the caption and borders of a window as it moves between monitors.
// Looked up at run time: older systems lack the function, and the window works without it.
void enableNonClientDpiScaling(HWND window);

} // namespace corvella::win32
