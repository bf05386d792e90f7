/*
 * Reads this program's own embedded resources and checks what they declare. It looks for the
 * manifest's execution level, its DPI awareness and an OS GUID. It also checks the icon-group
 * image count and the fixed and string version fields.
 */
#include "harness.h"

#include <windows.h>

#include <string>

// This program carries the same resources as parlomo.exe; some of what they declare cannot be
// observed under every system (per-monitor DPI awareness), so the declarations are read back.

namespace {

// Looks only in this executable's module, since the module handle is nullptr. A missing resource
// or a failed lock gives an empty string. The length comes from SizeofResource, because resource
// data is not null-terminated.
std::string resourceText(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found) {
        return {};
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto *bytes = static_cast<const char *>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : std::string();
}

bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

WIN32_TEST_CASE(manifest_declares_invoker_per_monitor_v2_and_windows_10)
{
    // Id 1 of type 24 is read; the checks below are plain substring searches in the raw text.
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(contains(manifest, "level=\"asInvoker\""));
    CHECK(contains(manifest, ">PerMonitorV2<"));
    CHECK(contains(manifest, "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
}

WIN32_TEST_CASE(icon_group_101_holds_ten_images)
{
    // The group header holds two 16-bit words and then the image count in bytes 4 and 5,
    // little-endian. Bytes 0x0A and 0x00 give 10.
    const std::string group = resourceText(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    // Six bytes are needed to reach the count; a missing resource reads as empty and fails here.
    CHECK(group.size() >= 6);
    if (group.size() >= 6) {
        const int count =
            static_cast<unsigned char>(group[4]) | (static_cast<unsigned char>(group[5]) << 8);
        CHECK_EQ(count, 10);
    }
}

WIN32_TEST_CASE(version_block_names_parlomo_1_0_0_1)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    CHECK(size > 0);
    // Stops before the zero-sized buffer and queries, which could only fail again.
    if (size == 0) {
        return;
    }
    std::string block(size, '\0');
    CHECK(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    if (fixed) {
        // The high word is the first part and the low word the second. 0x00010000 gives 1.0, and
        // 0x00000001 gives 0.1, so the version is 1.0.0.1.
        CHECK_EQ(fixed->dwFileVersionMS, 0x00010000ul);
        CHECK_EQ(fixed->dwFileVersionLS, 0x00000001ul);
        CHECK_EQ(fixed->dwProductVersionMS, 0x00010000ul);
    }
    const wchar_t *queries[][2] = {
        {L"\\StringFileInfo\\040904e4\\ProductVersion", L"1.0.0+1"},
        {L"\\StringFileInfo\\040904e4\\ProductName", L"parlomo"},
        {L"\\StringFileInfo\\040904e4\\OriginalFilename", L"parlomo.exe"},
    };
    for (const auto &query : queries) {
        wchar_t *value = nullptr;
        CHECK(VerQueryValueW(block.data(), query[0], reinterpret_cast<void **>(&value), &length));
        // A failed query leaves value null, so it is checked before building the string.
        CHECK(value && std::wstring(value) == query[1]);
    }
}
