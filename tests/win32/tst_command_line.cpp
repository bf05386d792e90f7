#include "harness.h"

#include "command_line.h"

#include <string>
#include <vector>

using corvella::win32::argumentsFromCommandLine;
using corvella::win32::kMaxArgumentUnits;
using corvella::win32::processArguments;
using corvella::win32::utf8FromUtf16;
using Arguments = std::vector<std::string>;

namespace {

std::string join(const Arguments &arguments)
{
    std::string text = "[";
    for (const auto &argument : arguments) {
        text += "<" + argument + ">";
    }
    return text + "]";
}

} // namespace

WIN32_TEST_CASE(command_line_is_split_and_converted_without_the_program_path)
{
    struct Row {
        const wchar_t *commandLine;
        Arguments expected;
    };
    const Row rows[] = {
        {L"parlomo.exe", {}},
        {L"\"C:\\Program Files\\parlomo.exe\" --flag", {"--flag"}},
        {L"parlomo.exe 你好 \"世界 和平\"", {"你好", "世界 和平"}},
        {L"parlomo.exe \"\" x", {"", "x"}},
        {L"parlomo.exe na\u00efve \U0001F600", {"naïve", "😀"}},
        {L"parlomo.exe \"a \\\"quoted\\\" word\"", {"a \"quoted\" word"}},
    };
    for (const Row &row : rows) {
        const Arguments actual = argumentsFromCommandLine(row.commandLine);
        CHECK_EQ(join(actual), join(row.expected));
    }
}

WIN32_TEST_CASE(empty_command_line_gives_no_arguments)
{
    // An empty line must not be read as "this executable" and produce its path.
    CHECK(argumentsFromCommandLine(L"").empty());
    CHECK(argumentsFromCommandLine(nullptr).empty());
}

WIN32_TEST_CASE(invalid_utf16_becomes_an_empty_argument)
{
    const wchar_t loneHigh[] = {0xD83D, L'a', 0};
    const wchar_t loneLow[] = {L'a', 0xDE00, 0};
    CHECK_EQ(utf8FromUtf16(loneHigh), std::string());
    CHECK_EQ(utf8FromUtf16(loneLow), std::string());
    CHECK_EQ(join(argumentsFromCommandLine((std::wstring(L"p.exe ok ") + loneHigh).c_str())),
             join({"ok", ""}));
}

WIN32_TEST_CASE(overlong_argument_is_cut_at_a_whole_character)
{
    std::wstring ascii(kMaxArgumentUnits + 10, L'x');
    CHECK_EQ(utf8FromUtf16(ascii).size(), kMaxArgumentUnits);

    // A surrogate pair straddling the limit is dropped whole, not split into an invalid text.
    std::wstring straddling(kMaxArgumentUnits - 1, L'x');
    straddling += L"\U0001F600tail";
    const std::string converted = utf8FromUtf16(straddling);
    CHECK_EQ(converted.size(), kMaxArgumentUnits - 1);
    CHECK_EQ(converted, std::string(kMaxArgumentUnits - 1, 'x'));
}

// The run script starts this program with these arguments, so the real process command line,
// as the system hands it over in UTF-16, is checked too.
WIN32_TEST_CASE(own_command_line_arrives_in_utf8)
{
    const Arguments actual = processArguments();
    if (actual.empty() || actual.front() != "--with-arguments") {
        harness::skip("started without --with-arguments");
    }
    CHECK_EQ(join(actual), join({"--with-arguments", "你好", "世界 和平", "naïve"}));
}
