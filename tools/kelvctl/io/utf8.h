// kelvctl works in UTF-8 inside: its arguments, the paths it opens and what
// it prints. Here: UTF-8 encoding of one code point (for the ICC text
// reader), and on Windows the arguments as UTF-16 and the conversions to and
// from the wide file functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvctl {

inline void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The program's arguments after its name, in UTF-8. On Windows they are read
// as UTF-16 from the process's own command line, whatever the ANSI code page,
// so that a path with any character reaches kelvctl intact; false when the
// command line is not valid UTF-16.
bool CommandLineArguments(int argc, char** argv, std::vector<std::string>& out);

// An environment variable in UTF-8 (read as UTF-16 on Windows); empty when
// it is not set.
std::string EnvironmentUtf8(const char* name);

#if defined(_WIN32)
// False for text that is not valid UTF-8 (or UTF-16).
bool WideFromUtf8(const std::string& text, std::wstring& wide);
bool Utf8FromWide(const std::wstring& wide, std::string& text);
#endif

}  // namespace kelvctl
