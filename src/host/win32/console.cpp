#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace corvella::win32 {
namespace {

bool attachToParent()
{
    return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

bool debuggerPresent()
{
    return IsDebuggerPresent() != 0;
}

bool openNewConsole()
{
    return AllocConsole() != 0;
}

// True when the stream is already backed by a usable file, pipe or console.
bool leadsSomewhere(FILE *stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void connect(FILE *stream, int descriptor)
{
    if (leadsSomewhere(stream)) {
        return;
    }
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        // The console device could not be opened: share standard output's descriptor so the
        // output at least goes where that one goes.
        const int standardOutput = _fileno(stdout);
        if (standardOutput >= 0 && standardOutput != descriptor) {
            _dup2(standardOutput, descriptor);
        }
    }
    setvbuf(stream, nullptr, _IONBF, 0);
}

void connectStandardStreams()
{
    connect(stdout, 1);
    connect(stderr, 2);
    // The C++ streams keep their own state: make them write through the reopened C streams and
    // forget any failure from the time they had nowhere to write.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

} // namespace

ConsoleApi systemConsoleApi()
{
    return {attachToParent, debuggerPresent, openNewConsole, connectStandardStreams};
}

ConsoleRoute routeOutputToConsole(const ConsoleApi &api)
{
    if (api.attachToParent()) {
        api.connectStandardStreams();
        return ConsoleRoute::ParentConsole;
    }
    if (api.debuggerPresent() && api.openNewConsole()) {
        api.connectStandardStreams();
        return ConsoleRoute::NewConsole;
    }
    return ConsoleRoute::None;
}

} // namespace corvella::win32
