#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

namespace corvella::win32 {

std::string utf8FromUtf16(std::wstring_view text)
{
    if (text.size() > kMaxArgumentUnits) {
        std::size_t cut = kMaxArgumentUnits;
        // Never split a surrogate pair: that would turn a valid argument into an invalid one.
        if (IS_HIGH_SURROGATE(text[cut - 1])) {
            --cut;
        }
        text = text.substr(0, cut);
    }
    if (text.empty()) {
        return {};
    }
    const int units = static_cast<int>(text.size());
    // WC_ERR_INVALID_CHARS: a broken argument becomes empty instead of silently gaining U+FFFD.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), units,
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), units, utf8.data(), bytes,
                            nullptr, nullptr) != bytes) {
        return {};
    }
    return utf8;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    // An empty line would make CommandLineToArgvW describe this executable instead.
    if (!commandLine || !*commandLine) {
        return arguments;
    }
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (!split) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromUtf16(split[i]));
    }
    LocalFree(split);
    return arguments;
}

std::vector<std::string> processArguments()
{
    return argumentsFromCommandLine(GetCommandLineW());
}

} // namespace corvella::win32
