// What the keep tests share: the ramp KELVAPI returns through 'kelvctl ramp',
// and raw reads of a profile's tags, independent of kelvctl's and the
// profile library's own readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvctl::test {

using Curves = std::vector<uint16_t>;  // red, green, blue, 256 each

// KELVAPI_WIN's ramp at `kelvin` for the panel file, via 'kelvctl ramp --json'.
Curves LibraryCurves(const std::string& kelvin, const std::string& panel);

// The data of the first tag with that signature; empty when there is none.
std::string RawTag(const std::string& profile, const char (&signature)[5]);
uint32_t BigU32(const std::string& bytes, std::size_t at);
uint16_t BigU16(const std::string& bytes, std::size_t at);

// The entries of a 3-channel, 16-bit vcgt table; empty when it is not one.
Curves VcgtTableEntries(const std::string& tag);

}  // namespace kelvctl::test
