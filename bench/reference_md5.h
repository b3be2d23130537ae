// A fast MD5 written apart from the project, for the bound's profile ID
// pass and the MD5 row: OpenSSL's natively, the system's (BCrypt) on
// Windows, where Debian has no OpenSSL for mingw-w64.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvbench {

using ReferenceDigest = std::array<uint8_t, 16>;

// The digest of data[0..size). Throws std::runtime_error when the
// implementation cannot be reached.
ReferenceDigest ReferenceMd5(const uint8_t* data, std::size_t size);
const char* ReferenceMd5Name();

}  // namespace kelvbench
