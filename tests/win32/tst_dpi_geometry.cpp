/*
 * Checks that logical window geometry is scaled by DPI over 96 and truncated. It also checks the
 * system's DPI answer against the value the run script sets.
 */
#include "harness.h"

#include "dpi_geometry.h"

#include <cstdlib>
#include <ostream>

using namespace corvella::win32;

namespace corvella::win32 {
// Lives in corvella::win32 so CHECK_EQ's describe finds it by argument-dependent lookup when
// printing a failure.
std::ostream &operator<<(std::ostream &out, const WindowGeometry &g)
{
    return out << "(" << g.x << ", " << g.y << ") " << g.width << " x " << g.height;
}
} // namespace corvella::win32

WIN32_TEST_CASE(logical_geometry_scales_by_dpi_and_truncates)
{
    struct Row {
        unsigned dpi;
        WindowGeometry expected;
    };
    const WindowGeometry main{10, 10, 1280, 720};
    // At 120 the scale is 1.25: 10 gives 12.5, which truncates to 12, and 1280 gives 1600. At 168
    // the scale is 1.75, so 10 gives 17.
    const Row rows[] = {
        {96, {10, 10, 1280, 720}},   {120, {12, 12, 1600, 900}}, // 12.5 truncates to 12
        {144, {15, 15, 1920, 1080}}, {168, {17, 17, 2240, 1260}},
        {192, {20, 20, 2560, 1440}}, {0, {10, 10, 1280, 720}}, // unknown DPI: unscaled
    };
    for (const Row &row : rows) {
        CHECK_EQ(scaleToDpi(main, row.dpi), row.expected);
    }
}

// The run script sets the prefix's DPI and names it here, so the monitor's answer is checked.
WIN32_TEST_CASE(monitor_dpi_is_read_from_the_system)
{
    const char *expected = std::getenv("CORVELLA_WIN32_EXPECT_DPI");
    if (!expected) {
        harness::skip("CORVELLA_WIN32_EXPECT_DPI not set");
    }
    // atoi yields 0 for a non-number.
    const unsigned dpi = static_cast<unsigned>(std::atoi(expected));
    CHECK_EQ(dpiOfMonitorNearest(POINT{10, 10}), dpi);
    // physicalGeometry must equal scaling by the DPI of the monitor at that point.
    CHECK_EQ(physicalGeometry({10, 10, 1280, 720}), scaleToDpi({10, 10, 1280, 720}, dpi));
}
