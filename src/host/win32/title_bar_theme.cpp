/*
 * Reads the current user's AppsUseLightTheme registry value and sets the window's dark-mode
 * attribute from it through a function pointer, which starts as DwmSetWindowAttribute.
 * isThemeChangeMessage picks the window messages after which the theme should be applied again.
 */
#include "title_bar_theme.h"

#include <dwmapi.h>

#include <cwchar>

namespace corvella::win32 {
namespace {

SetWindowAttributeFn g_setWindowAttribute = DwmSetWindowAttribute;

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

} // namespace

SetWindowAttributeFn setWindowAttributeFunction(SetWindowAttributeFn replacement)
{
    SetWindowAttributeFn previous = g_setWindowAttribute;
    // Passing null restores the system call; the pointer in place before is returned so a test can
    // put it back.
    g_setWindowAttribute = replacement ? replacement : DwmSetWindowAttribute;
    return previous;
}

std::optional<DWORD> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool applyTitleBarTheme(HWND window)
{
    const std::optional<DWORD> light = appsUseLightTheme();
    if (!light) {
        return false;
    }
    // A stored zero means dark apps, so zero turns the dark title bar on and any other value turns
    // it off.
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    static_assert(sizeof(dark) == 4);
    // The call's result is ignored: true only means the setting was read.
    g_setWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
    return true;
}

bool isThemeChangeMessage(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        return true;
    }
    // Switching apps between light and dark announces itself as this setting change; the
    // colourisation message alone does not always follow it.
    if (message == WM_SETTINGCHANGE && lParam) {
        return std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
    }
    return false;
}

} // namespace corvella::win32
