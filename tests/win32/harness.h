#pragma once
// A small test harness for the cross-compiled Win32 layer (no test framework ships for the
// mingw tool chain): cases register themselves, CHECKs record failures with their place, and
// the program prints "N passed, N failed" and exits non-zero on any failure.

#include <sstream>
#include <string>

namespace harness {

using CaseFn = void (*)();
bool addCase(const char *name, CaseFn fn);
void fail(const char *file, int line, const std::string &what);
// Ends the running case as passed without checking more (a precondition the machine lacks).
[[noreturn]] void skip(const std::string &why);

template <typename A, typename B> std::string describe(const A &actual, const B &expected)
{
    std::ostringstream text;
    text << "got " << actual << ", expected " << expected;
    return text.str();
}

} // namespace harness

#define WIN32_TEST_CASE(name)                                                                      \
    static void name();                                                                            \
    static const bool name##_registered = harness::addCase(#name, name);                           \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            harness::fail(__FILE__, __LINE__, #condition);                                         \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto &a_ = (actual);                                                                 \
        const auto &e_ = (expected);                                                               \
        if (!(a_ == e_))                                                                           \
            harness::fail(__FILE__, __LINE__,                                                      \
                          std::string(#actual " == " #expected ": ") + harness::describe(a_, e_)); \
    } while (0)
