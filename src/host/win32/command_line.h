#pragma once
// Turns the process's UTF-16 command line into the UTF-8 argument list the application gets.

#include <string>
#include <string_view>
#include <vector>

namespace corvella::win32 {

// The longest argument converted, in UTF-16 code units (the longest command line Windows
// accepts); anything beyond is cut at a whole character.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// UTF-8 form of `text`, or an empty text when it is not valid UTF-16 (a lone surrogate).
std::string utf8FromUtf16(std::wstring_view text);

// The arguments after the program path, each in UTF-8; empty when the line cannot be split.
std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine);

// The same for this process's own command line.
std::vector<std::string> processArguments();

} // namespace corvella::win32
