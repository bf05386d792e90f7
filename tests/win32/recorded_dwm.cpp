/*
 * Swaps the window-attribute function for one that records each call, and sets or removes the
 * light-theme registry value for the length of a scope. RecordedDwm keeps the function it replaced
 * and puts it back on destruction. ScopedLightThemeValue reads the current value first and writes
 * it back on destruction.
 */
#include "recorded_dwm.h"

namespace test_support {
namespace {

constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kValue[] = L"AppsUseLightTheme";

// One list shared by every RecordedDwm; each constructor and clear empties it.
std::vector<AttributeCall> g_calls;

HRESULT WINAPI record(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    // Stays -1 when the data is missing or not BOOL-sized, so a wrongly sized call can be told
    // apart from FALSE.
    BOOL value = -1;
    if (data && size == sizeof(BOOL)) {
        value = *static_cast<const BOOL *>(data);
    }
    g_calls.push_back({window, attribute, size, value});
    return S_OK;
}

} // namespace

RecordedDwm::RecordedDwm() : m_previous(corvella::win32::setWindowAttributeFunction(record))
{
    g_calls.clear();
}

RecordedDwm::~RecordedDwm()
{
    corvella::win32::setWindowAttributeFunction(m_previous);
}

const std::vector<AttributeCall> &RecordedDwm::calls() const
{
    return g_calls;
}

void RecordedDwm::clear()
{
    g_calls.clear();
}

// The value is read before anything is written; an absent value is restored by deleting it again.
ScopedLightThemeValue::ScopedLightThemeValue(std::optional<DWORD> value)
    : m_original(corvella::win32::appsUseLightTheme())
{
    set(value);
}

ScopedLightThemeValue::~ScopedLightThemeValue()
{
    set(m_original);
}

void ScopedLightThemeValue::set(std::optional<DWORD> value)
{
    if (value) {
        const DWORD data = *value;
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &data, sizeof(data));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
}

void ScopedLightThemeValue::setText(const wchar_t *text)
{
    // The size counts the terminating null: for L"0" that is 2 units, or 4 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

} // namespace test_support
