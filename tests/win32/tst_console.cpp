/*
 * Drives the console-routing decision with a fake system that answers each question from fixed
 * flags. Each fake function also appends its name to a log. Every row checks both the route chosen
 * and the exact order of the calls.
 */
#include "harness.h"

#include "console.h"

#include <string>

using namespace corvella::win32;

namespace {

struct FakeSystem {
    bool attachSucceeds = false;
    bool debugger = false;
    bool allocSucceeds = false;
    // Each call appends a name and a space, so "attach connect " means exactly those two calls, in
    // that order.
    std::string calls; // the order the decision asked in
};
FakeSystem g_fake;

// The four lambdas fill ConsoleApi in its member order: attach, debugger check, allocate, connect.
ConsoleApi fakeApi()
{
    return {
        [] {
            g_fake.calls += "attach ";
            return g_fake.attachSucceeds;
        },
        [] {
            g_fake.calls += "debugger? ";
            return g_fake.debugger;
        },
        [] {
            g_fake.calls += "alloc ";
            return g_fake.allocSucceeds;
        },
        [] { g_fake.calls += "connect "; },
    };
}

} // namespace

WIN32_TEST_CASE(output_goes_to_the_parent_console_or_a_debugger_console)
{
    struct Row {
        bool attach, debugger, alloc;
        ConsoleRoute route;
        const char *calls;
    };
    // A successful attach ends the questions. Without one, a console is allocated only under a
    // debugger, and connect follows only a successful allocation.
    const Row rows[] = {
        {true, false, false, ConsoleRoute::ParentConsole, "attach connect "},
        {true, true, true, ConsoleRoute::ParentConsole, "attach connect "},
        {false, true, true, ConsoleRoute::NewConsole, "attach debugger? alloc connect "},
        // From the desktop: no console window may pop up.
        {false, false, true, ConsoleRoute::None, "attach debugger? "},
        {false, true, false, ConsoleRoute::None, "attach debugger? alloc "},
    };
    for (const Row &row : rows) {
        // Resets the flags and also empties the call log for each row.
        g_fake = {row.attach, row.debugger, row.alloc, {}};
        CHECK(routeOutputToConsole(fakeApi()) == row.route);
        CHECK_EQ(g_fake.calls, std::string(row.calls));
    }
}
