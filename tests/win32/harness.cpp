/*
 * Runs every registered test case in turn and reports how many passed and failed. Cases register
 * themselves into a list during static initialisation through addCase. main clears a per-case
 * failure counter, runs the case, and turns a thrown Skipped into an early end. Any other
 * std::exception is recorded as a failure. The exit code is 1 if any case recorded a failure.
 */
#include "harness.h"

#include <cstdio>
#include <vector>

namespace harness {
namespace {

struct Case {
    const char *name;
    CaseFn fn;
};

// A function-local static is built on first use, so addCase works even when called from another
// file's static initialiser.
std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

// Counts fail calls for the running case only; main resets it before each case.
int g_failuresInCase = 0;

struct Skipped {};

} // namespace

// Returns true only so the test-case macro can store the call's result in a static bool.
bool addCase(const char *name, CaseFn fn)
{
    cases().push_back({name, fn});
    return true;
}

void fail(const char *file, int line, const std::string &what)
{
    ++g_failuresInCase;
    std::printf("  FAIL %s:%d: %s\n", file, line, what.c_str());
}

void skip(const std::string &why)
{
    std::printf("  skipped: %s\n", why.c_str());
    // Unwinds out of the case; main catches Skipped silently, so the case counts as passed unless
    // it already failed.
    throw Skipped{};
}

} // namespace harness

int main()
{
    int passed = 0;
    int failed = 0;
    for (const auto &testCase : harness::cases()) {
        harness::g_failuresInCase = 0;
        std::printf("%s\n", testCase.name);
        try {
            testCase.fn();
        } catch (const harness::Skipped &) {
        } catch (const std::exception &error) {
            harness::fail(__FILE__, __LINE__, std::string("exception: ") + error.what());
        }
        (harness::g_failuresInCase == 0 ? passed : failed) += 1;
        // Flushed per case so a later crash still leaves the earlier results on stdout.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
