// The Win32 start of parlomo without the UI engine: console, COM, UTF-8 arguments, a hidden
// DPI-scaled window with the user's title bar, shown when its content is ready, and the exit
// codes. A plain child window stands in for the engine's view.
//   --close-when-shown  closes the window itself once shown (exit code 0)
//   --fail-create       makes the content refuse to start (exit code 1)

#include "com_apartment.h"
#include "command_line.h"
#include "console.h"
#include "win32_window.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace corvella::win32;

class DemoWindow : public Win32Window {
public:
    DemoWindow(bool failCreate, bool closeWhenShown)
        : m_failCreate(failCreate), m_closeWhenShown(closeWhenShown)
    {
    }
    ~DemoWindow() override { destroy(); }

protected:
    bool onCreate() override
    {
        if (m_failCreate) {
            std::fprintf(stderr, "Failed to create view controller.\n");
            return false;
        }
        HWND content = CreateWindowW(L"STATIC", L"parlomo", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                     handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!content) {
            return false;
        }
        setChildContent(content);
        // The content has its first frame at once; the real view shows the window from there.
        ShowWindow(handle(), SW_SHOWNORMAL);
        if (m_closeWhenShown) {
            PostMessageW(handle(), WM_CLOSE, 0, 0);
        }
        return true;
    }

private:
    bool m_failCreate;
    bool m_closeWhenShown;
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    routeOutputToConsole();
    ComApartment com;

    const std::vector<std::string> arguments = processArguments();
    const auto has = [&](const char *flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    for (const std::string &argument : arguments) {
        std::printf("argument: %s\n", argument.c_str());
    }

    DemoWindow window(has("--fail-create"), has("--close-when-shown"));
    if (!window.create(L"parlomo", {10, 10, 1280, 720})) {
        return 1;
    }
    window.setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    std::printf("closed\n");
    return 0;
}
