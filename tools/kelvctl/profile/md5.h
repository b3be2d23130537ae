// MD5 (RFC 1321), for the ICC profile ID.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelvctl {

std::array<uint8_t, 16> Md5(const std::string& bytes);

std::string HexText(const uint8_t* bytes, std::size_t count);

}  // namespace kelvctl
