#pragma once
// Stands in for the title-bar call (Wine accepts it and draws nothing) and keeps what was asked,
// and a scoped "AppsUseLightTheme" value in this test prefix's registry.

#include "title_bar_theme.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace test_support {

struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};

class RecordedDwm {
public:
    RecordedDwm();
    ~RecordedDwm();
    const std::vector<AttributeCall> &calls() const;
    void clear();

private:
    corvella::win32::SetWindowAttributeFn m_previous;
};

// Sets the value for the test's duration (nothing = removed), restoring what was there.
class ScopedLightThemeValue {
public:
    explicit ScopedLightThemeValue(std::optional<DWORD> value);
    ~ScopedLightThemeValue();
    void set(std::optional<DWORD> value);
    void setText(const wchar_t *text); // a value of the wrong type

private:
    std::optional<DWORD> m_original;
};

} // namespace test_support
