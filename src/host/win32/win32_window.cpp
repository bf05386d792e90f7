/*
 * Registers one window class shared by every Win32Window, creates the window with the object as
 * creation parameter, and routes its messages back to that object. windowProc keeps the object
 * pointer in the window's user data from WM_NCCREATE until WM_NCDESTROY. messageHandler then
 * handles theme changes, DPI moves, resizing and focus of the child content. The class is
 * registered on the first create and unregistered when the last live object goes.
 */
#include "win32_window.h"

#include "title_bar_theme.h"

namespace corvella::win32 {
namespace {

constexpr wchar_t kWindowClassName[] = L"CORVELLA_PARLOMO_WINDOW";
constexpr int kApplicationIconId = 101;

// Everything here runs on the UI thread, so plain counters do.
int g_liveWindows = 0;
// Set only when RegisterClassW succeeded, so a failed registration is tried again on the next
// create.
bool g_classRegistered = false;

void unregisterWindowClass()
{
    if (g_classRegistered) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        g_classRegistered = false;
    }
}

} // namespace

void Win32Window::registerWindowClass()
{
    if (g_classRegistered) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the standard arrow
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kApplicationIconId));
    windowClass.hbrBackground = nullptr; // the content paints every pixel
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    g_classRegistered = RegisterClassW(&windowClass) != 0;
}

Win32Window::Win32Window()
{
    // Counted at construction, not at create, so the class stays registered while any object
    // exists, with or without a window.
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    destroy();
    // The last object to go unregisters the class; a later create registers it again.
    if (--g_liveWindows == 0) {
        unregisterWindowClass();
    }
}

const wchar_t *Win32Window::windowClassName()
{
    return kWindowClassName;
}

bool Win32Window::windowClassRegistered()
{
    return g_classRegistered;
}

bool Win32Window::create(const std::wstring &title, const WindowGeometry &logical)
{
    // Any earlier window of this object is destroyed first, so one object owns at most one window.
    destroy();
    registerWindowClass();
    const WindowGeometry physical = physicalGeometry(logical);
    // The object pointer travels as the creation parameter; windowProc picks it up on WM_NCCREATE
    // and sets m_window before CreateWindowW returns.
    HWND window = CreateWindowW(kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, physical.x,
                                physical.y, physical.width, physical.height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
    if (!window) {
        return false;
    }
    applyTitleBarTheme(window);
    return onCreate();
}

void Win32Window::destroy()
{
    HWND window = m_window;
    if (!window) {
        return;
    }
    // Forgotten first, so the destroy message that DestroyWindow sends does not run the hook twice.
    m_window = nullptr;
    onDestroy();
    // The child is forgotten before the window goes, so the WM_SIZE and WM_ACTIVATE branches no
    // longer touch it.
    m_childContent = nullptr;
    DestroyWindow(window);
}

RECT Win32Window::clientArea() const
{
    RECT area{};
    if (m_window) {
        GetClientRect(m_window, &area);
    }
    return area;
}

void Win32Window::setChildContent(HWND content)
{
    m_childContent = content;
    // Before create, m_window is null and clientArea is empty, so the content is sized 0 by 0
    // until the next WM_SIZE.
    SetParent(content, m_window);
    const RECT area = clientArea();
    MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(content);
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        // Messages before WM_NCCREATE find no pointer in the user data and go straight to
        // DefWindowProcW below.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        // The handle is about to become invalid: no later message may reach the object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    if (self) {
        return self->messageHandler(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isThemeChangeMessage(message, lParam)) {
        applyTitleBarTheme(window);
        // The setting change is broadcast to everyone; let the default handling see it too.
        return message == WM_SETTINGCHANGE ? DefWindowProcW(window, message, wParam, lParam) : 0;
    }
    switch (message) {
    case WM_DESTROY:
        // Closed by the user or the system rather than through destroy().
        if (m_window) {
            // Cleared before the hook, as in destroy(), so a destroy() called from the hook
            // returns at once.
            m_window = nullptr;
            onDestroy();
            m_childContent = nullptr;
        }
        // This also runs when destroy() closed the window, since DestroyWindow sends WM_DESTROY
        // too.
        if (m_quitOnClose) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        // The system's suggested rectangle is already in the new monitor's physical pixels.
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent) {
            RECT area{};
            GetClientRect(window, &area);
            MoveWindow(m_childContent, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent) {
            SetFocus(m_childContent);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace corvella::win32
