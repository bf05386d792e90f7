#pragma once
// A top-level window wrapper: creates the window hidden at a DPI-scaled geometry, gives it the
// user's title-bar theme, hosts one child content window that fills it, and ends the message
// loop when it closes (if asked to). Subclasses add content through the creation hook and must
// call destroy() in their own destructor, while their destruction hook can still run.

#include "dpi_geometry.h"

#include <windows.h>

#include <string>

namespace corvella::win32 {

class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // `logical` is in 96-DPI pixels; the window opens scaled for the monitor nearest its origin,
    // not yet visible. Returns the creation hook's verdict.
    bool create(const std::wstring &title, const WindowGeometry &logical);
    void destroy();

    // Closing the window then posts the quit message that ends the message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    HWND handle() const { return m_window; }
    RECT clientArea() const;

    // Makes `content` a child filling the client area.
    void setChildContent(HWND content);

    // The name the window class is registered under, and whether it is registered now.
    static const wchar_t *windowClassName();
    static bool windowClassRegistered();

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

    HWND childContent() const { return m_childContent; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void registerWindowClass();

    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;
};

} // namespace corvella::win32
