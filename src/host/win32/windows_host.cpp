#include "windows_host.h"

#include "com_apartment.h"
#include "console.h"
#include "dpi_geometry.h"
#include "title_bar_theme.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>

#include <windows.h>

namespace corvella::host {
namespace {

// Re-applies the title-bar theme when the user switches Windows between light and dark.
class ThemeChangeFilter final : public QAbstractNativeEventFilter {
public:
    explicit ThemeChangeFilter(HWND window) : m_window(window) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_window && win32::isThemeChangeMessage(msg->message, msg->lParam)) {
            win32::applyTitleBarTheme(m_window);
        }
        return false; // Qt still handles the message as usual
    }

private:
    HWND m_window;
};

} // namespace

struct WindowsHost::Private {
    Private() : route(win32::routeOutputToConsole()) {}
    win32::ConsoleRoute route; // before anything can write a log line
    win32::ComApartment com;
    std::unique_ptr<ThemeChangeFilter> themeFilter;
};

WindowsHost::WindowsHost() : d(std::make_unique<Private>())
{
}

WindowsHost::~WindowsHost()
{
    if (d->themeFilter && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(d->themeFilter.get());
    }
}

void WindowsHost::dressWindow(QWindow *window)
{
    // The native window must exist to be placed and themed before its first appearance.
    const auto handle = reinterpret_cast<HWND>(window->winId());
    const win32::WindowGeometry physical =
        win32::physicalGeometry({window->x(), window->y(), window->width(), window->height()});
    SetWindowPos(handle, nullptr, physical.x, physical.y, physical.width, physical.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    win32::applyTitleBarTheme(handle);
    d->themeFilter = std::make_unique<ThemeChangeFilter>(handle);
    QCoreApplication::instance()->installNativeEventFilter(d->themeFilter.get());
}

} // namespace corvella::host
