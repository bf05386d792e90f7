/*
 * Checks that the title bar's dark setting follows the AppsUseLightTheme registry value through
 * the recorded attribute call. A missing or non-DWORD value must produce no call at all. The tests
 * also check which window messages count as a theme change.
 */
#include "harness.h"
#include "recorded_dwm.h"

#include "title_bar_theme.h"

#include <optional>

using namespace corvella::win32;
using test_support::RecordedDwm;
using test_support::ScopedLightThemeValue;

namespace {

// Any window will do: the recorded call never reaches the system.
HWND someWindow()
{
    // An arbitrary non-null handle: RecordedDwm intercepts the call, so the system never sees it.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
}

} // namespace

WIN32_TEST_CASE(title_bar_follows_apps_use_light_theme)
{
    struct Row {
        std::optional<DWORD> value;
        BOOL expectedDark;
    };
    // Only 0 means dark. Any other number, as 2 shows, leaves the title bar light.
    const Row rows[] = {{0u, TRUE}, {1u, FALSE}, {2u, FALSE}};
    RecordedDwm dwm;
    // Starts with the value removed, and puts the machine's own value back at the end.
    ScopedLightThemeValue setting(std::nullopt);
    for (const Row &row : rows) {
        setting.set(row.value);
        // Cleared per row so that exactly one call is expected each time.
        dwm.clear();
        CHECK(applyTitleBarTheme(someWindow()));
        CHECK_EQ(dwm.calls().size(), 1u);
        if (dwm.calls().size() == 1) {
            const auto &call = dwm.calls().front();
            CHECK(call.window == someWindow());
            CHECK_EQ(call.attribute, 20ul);
            // 4 is sizeof(BOOL); a size mismatch would show up as the -1 sentinel in value.
            CHECK_EQ(call.size, 4ul);
            CHECK_EQ(call.value, row.expectedDark);
        }
    }
}

WIN32_TEST_CASE(unreadable_setting_leaves_the_title_bar_alone)
{
    RecordedDwm dwm;
    ScopedLightThemeValue setting(std::nullopt);
    CHECK(!appsUseLightTheme());
    CHECK(!applyTitleBarTheme(someWindow()));

    // A string with the right name but the wrong registry type must read as unset, just like a
    // missing value.
    setting.setText(L"0"); // not a 32-bit number
    CHECK(!appsUseLightTheme());
    CHECK(!applyTitleBarTheme(someWindow()));
    CHECK(dwm.calls().empty());
}

WIN32_TEST_CASE(theme_change_messages_are_recognised)
{
    wchar_t immersive[] = L"ImmersiveColorSet";
    wchar_t other[] = L"intl";
    // The colorisation message counts whatever its lParam. WM_SETTINGCHANGE counts only with the
    // "ImmersiveColorSet" area name; a null name is rejected.
    CHECK(isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0));
    CHECK(isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(immersive)));
    CHECK(!isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(other)));
    CHECK(!isThemeChangeMessage(WM_SETTINGCHANGE, 0));
    CHECK(!isThemeChangeMessage(WM_SIZE, 0));
}
