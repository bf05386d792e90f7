/*
 * Exercises Win32Window through a subclass whose hooks count how often they run. It also gives the
 * window a plain child to stand in for the view. The tests check several things: a hidden window
 * at the DPI-scaled geometry, and the title-bar call made during creation and again on theme
 * messages. They check that the child follows resizes and DPI changes, and when closing posts a
 * quit. The last check is that the window class stays registered only while a window object
 * exists. The light-theme value is reset through ScopedLightThemeValue, and attribute calls are
 * recorded through RecordedDwm.
 */
#include "harness.h"
#include "recorded_dwm.h"

#include "dpi_geometry.h"
#include "win32_window.h"

#include <cstdlib>
#include <ostream>

using namespace corvella::win32;
using test_support::RecordedDwm;
using test_support::ScopedLightThemeValue;

namespace corvella::win32 {
// The definition is in tst_dpi_geometry.cpp; it is declared here so CHECK_EQ can print geometries.
std::ostream &operator<<(std::ostream &out, const WindowGeometry &g);
}

namespace {

// Logical geometry at 96 DPI; the window is expected to be scaled from it.
const WindowGeometry kMainWindow{10, 10, 1280, 720};

// A window with a plain child standing in for the UI's view, counting its hooks.
class ContentWindow : public Win32Window {
public:
    explicit ContentWindow(bool createSucceeds = true) : m_createSucceeds(createSucceeds) {}
    ~ContentWindow() override { destroy(); }

    int created = 0;
    int destroyed = 0;
    HWND content = nullptr;

protected:
    // Counts before looking at the flag, so a failing hook still shows as having run once.
    bool onCreate() override
    {
        ++created;
        if (!m_createSucceeds) {
            return false;
        }
        // Starts at 10 x 10; the fill test expects it to be resized to the whole client area.
        content = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, handle(),
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        setChildContent(content);
        return true;
    }
    void onDestroy() override { ++destroyed; }

private:
    bool m_createSucceeds;
};

// Screen rectangle turned into position plus size; the outer frame is included.
WindowGeometry geometryOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

SIZE clientSizeOf(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Drains the whole queue, not only up to the first quit, so it also empties the queue for the next
// check.
bool quitMessageQueued()
{
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || message.message == WM_QUIT;
    }
    return quit;
}

unsigned expectedDpi()
{
    const char *named = std::getenv("CORVELLA_WIN32_EXPECT_DPI");
    // Without the variable, the expectation falls back to the system's own answer for the monitor
    // at (10, 10).
    return named ? static_cast<unsigned>(std::atoi(named)) : dpiOfMonitorNearest(POINT{10, 10});
}

} // namespace

WIN32_TEST_CASE(window_opens_hidden_at_the_dpi_scaled_geometry_with_a_dark_title_bar)
{
    RecordedDwm dwm;
    ScopedLightThemeValue setting(0u);
    ContentWindow window;
    CHECK(window.create(L"parlomo", kMainWindow));
    // Creation must not show the window; showing it is left to the content.
    CHECK(!IsWindowVisible(window.handle()));
    // At 144 DPI: (15, 15) 1920 x 1080.
    CHECK_EQ(geometryOf(window.handle()), scaleToDpi(kMainWindow, expectedDpi()));

    wchar_t title[32] = {};
    GetWindowTextW(window.handle(), title, 32);
    CHECK(std::wstring(title) == L"parlomo");

    // Dark before the window could ever be seen: the call happened during creation.
    CHECK_EQ(dwm.calls().size(), 1u);
    // Guards the front() calls, since an empty list already failed the size check.
    if (!dwm.calls().empty()) {
        CHECK(dwm.calls().front().window == window.handle());
        CHECK_EQ(dwm.calls().front().attribute, 20ul);
        CHECK_EQ(dwm.calls().front().value, TRUE);
    }
    CHECK_EQ(window.created, 1);
}

WIN32_TEST_CASE(title_bar_follows_a_setting_changed_while_running)
{
    RecordedDwm dwm;
    ScopedLightThemeValue setting(0u);
    ContentWindow window;
    CHECK(window.create(L"parlomo", kMainWindow));

    // Switched to light, then cleared, so only the call caused by the message is counted.
    // SendMessageW handles the message before returning.
    setting.set(1u);
    dwm.clear();
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    CHECK_EQ(dwm.calls().size(), 1u);
    if (!dwm.calls().empty()) {
        CHECK_EQ(dwm.calls().back().value, FALSE);
    }

    setting.set(0u);
    wchar_t immersive[] = L"ImmersiveColorSet";
    // No clear since the last check, so this call is appended and makes two.
    SendMessageW(window.handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(immersive));
    CHECK_EQ(dwm.calls().size(), 2u);
    if (dwm.calls().size() == 2) {
        CHECK_EQ(dwm.calls().back().value, TRUE);
    }
}

WIN32_TEST_CASE(content_fills_the_client_area_as_the_window_changes)
{
    ContentWindow window;
    CHECK(window.create(L"parlomo", kMainWindow));
    CHECK(GetParent(window.content) == window.handle());
    const SIZE initial = clientSizeOf(window.handle());
    CHECK_EQ(clientSizeOf(window.content).cx, initial.cx);
    CHECK_EQ(clientSizeOf(window.content).cy, initial.cy);

    // 800 x 600 is the outer size; the client area is smaller by the frame.
    SetWindowPos(window.handle(), nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    const SIZE resized = clientSizeOf(window.handle());
    CHECK(resized.cx < initial.cx);
    CHECK_EQ(clientSizeOf(window.content).cx, resized.cx);
    CHECK_EQ(clientSizeOf(window.content).cy, resized.cy);

    // Moved to a monitor with other scaling: the system's suggested rectangle is taken.
    RECT suggested{40, 50, 40 + 1000, 50 + 700};
    // The suggested rectangle is taken exactly as given, not rescaled from the 120 DPI in wParam.
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    CHECK_EQ(geometryOf(window.handle()), (WindowGeometry{40, 50, 1000, 700}));
}

WIN32_TEST_CASE(closing_ends_the_message_loop_only_when_asked)
{
    quitMessageQueued(); // start from an empty queue
    {
        ContentWindow window;
        CHECK(window.create(L"parlomo", kMainWindow));
        // Without quit-on-close, closing still destroys the window and runs onDestroy, but posts
        // no quit.
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        CHECK(window.handle() == nullptr);
        CHECK_EQ(window.destroyed, 1);
        CHECK(!quitMessageQueued());
    }
    ContentWindow window;
    CHECK(window.create(L"parlomo", kMainWindow));
    window.setQuitOnClose(true);
    HWND handle = window.handle();
    SendMessageW(handle, WM_CLOSE, 0, 0);
    CHECK(!IsWindow(handle));
    CHECK(window.handle() == nullptr);
    // The handle is already cleared when the destroy message arrives, so the hook is not run a
    // second time.
    CHECK_EQ(window.destroyed, 1); // the hook ran once, not again from the destroy message
    CHECK(quitMessageQueued());
}

WIN32_TEST_CASE(failing_creation_hook_fails_creation)
{
    ContentWindow window(false);
    CHECK(!window.create(L"parlomo", kMainWindow));
    // create reports the hook's false, and the hook ran exactly once.
    CHECK_EQ(window.created, 1);
}

WIN32_TEST_CASE(window_class_lives_as_long_as_a_window_object)
{
    {
        ContentWindow first;
        CHECK(first.create(L"parlomo", kMainWindow));
        {
            ContentWindow second;
            // The inner window's destruction must not unregister the class while the outer window
            // object still exists.
            CHECK(second.create(L"second", kMainWindow));
        }
        CHECK(Win32Window::windowClassRegistered());
        WNDCLASSW info{};
        CHECK(GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::windowClassName(), &info));
        // The class has no background brush, and its icon comes from resource 101.
        CHECK(info.hbrBackground == nullptr);
        CHECK(info.hIcon != nullptr); // icon resource 101
        CHECK((info.style & (CS_HREDRAW | CS_VREDRAW)) == (CS_HREDRAW | CS_VREDRAW));
    }
    // With both objects gone the class is unregistered, so the system no longer knows its name.
    CHECK(!Win32Window::windowClassRegistered());
    WNDCLASSW info{};
    CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::windowClassName(), &info));
}
