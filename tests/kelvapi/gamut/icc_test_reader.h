// A small, bounds-checked reader of what the tests need from a written ICC
// profile: a tag's bytes, the description text and the MHC2 matrix. Works
// where Little CMS is not at hand (the Windows build under Wine).
#pragma once

#include <cstdint>
#include <string>

namespace kelvapi::test {

// The data of the first tag with that signature; false when absent or out
// of the file's bounds.
bool FindTag(const std::string& profile, const char* signature, std::string& data);

// The ASCII text of the 'desc' tag ('desc' or 'mluc' type; the first record
// of an 'mluc'); "" when none.
std::string DescriptionText(const std::string& profile);

// The twelve matrix elements of the MHC2 tag, rows of four; false without one.
bool Mhc2MatrixOf(const std::string& profile, double (&matrix)[12]);

}  // namespace kelvapi::test
