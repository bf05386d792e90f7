#pragma once
// A dark title bar when the user has Windows set to dark apps, kept in step when that changes.

#include <windows.h>

#include <optional>

namespace corvella::win32 {

// The window attribute that switches a title bar to the dark look (a 4-byte boolean).
inline constexpr DWORD kImmersiveDarkModeAttribute = 20;

// The one call that changes the title bar. Replaceable so tests can see what was asked of it
// (some systems accept the call and draw nothing).
using SetWindowAttributeFn = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);
SetWindowAttributeFn setWindowAttributeFunction(SetWindowAttributeFn replacement);

// "AppsUseLightTheme" of the current user; nothing when the value is missing or not a number.
std::optional<DWORD> appsUseLightTheme();

// Applies the user's choice to `window`. Changes nothing and returns false when the choice
// cannot be read.
bool applyTitleBarTheme(HWND window);

// Whether `message` may mean the user switched between light and dark.
bool isThemeChangeMessage(UINT message, LPARAM lParam);

} // namespace corvella::win32
