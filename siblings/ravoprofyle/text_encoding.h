// Turns the caller's narrow description into UTF-16 code units. Narrow
// strings are in the process ANSI code page on Windows and UTF-8 elsewhere,
// the same reading the library gives to paths.
#pragma once

#include <string>

namespace ravoprofyle {

// Invalid input never fails: it becomes U+FFFD (POSIX) or whatever the
// code page maps it to (Windows).
std::u16string NarrowToUtf16(const std::string& narrow);

// The 7-bit ASCII form for the ASCII part of a version 2 description:
// every code unit above 0x7F becomes '?'.
std::string Utf16ToAscii(const std::u16string& text);

}  // namespace ravoprofyle
