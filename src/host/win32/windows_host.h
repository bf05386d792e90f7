#pragma once
// What parlomo does only on Windows, around the portable Qt start in main.cpp: route the debug
// log to the console it was started from, run the UI thread in a COM single-threaded apartment,
// and dress the main window (geometry scaled by the monitor's DPI, dark title bar when Windows
// uses dark apps, kept in step with the user's setting).

#include <memory>

class QWindow;

namespace corvella::host {

class WindowsHost {
public:
    WindowsHost();
    ~WindowsHost();
    WindowsHost(const WindowsHost &) = delete;
    WindowsHost &operator=(const WindowsHost &) = delete;

    // Call once the window has its title and logical geometry, before it is shown.
    void dressWindow(QWindow *window);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace corvella::host
