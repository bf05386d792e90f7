#pragma once
// Where the program's standard output goes: a GUI program has no console of its own, so the
// debug log reaches a reader only through the console it was started from or, under a debugger,
// a console opened for it.

namespace corvella::win32 {

enum class ConsoleRoute {
    None,          // started from the desktop: output is dropped, no window pops up
    ParentConsole, // started from a command prompt
    NewConsole,    // started under a debugger without a console
};

// The system calls the decision needs; tests replace them to walk every branch.
struct ConsoleApi {
    bool (*attachToParent)();
    bool (*debuggerPresent)();
    bool (*openNewConsole)();
    // Points stdout/stderr at the console unless they already lead somewhere (a file or pipe
    // the user redirected them to must keep receiving the output).
    void (*connectStandardStreams)();
};

ConsoleApi systemConsoleApi();

ConsoleRoute routeOutputToConsole(const ConsoleApi &api = systemConsoleApi());

} // namespace corvella::win32
