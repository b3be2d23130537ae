// The ICC profile ID of a profile held whole or in pieces; the hashing
// itself is the shared ICC layer's (icc/profile_id.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/profile_id.h"
#include "platform/regular_file.h"

namespace ravoprofyle {

using kelvapi::icc::Md5Digest;

Md5Digest ComputeProfileId(const std::vector<uint8_t>& profile);

// The ID of the profile whose bytes are the pieces one after the other; the
// header may be split across pieces.
Md5Digest ComputeProfileId(const kelvapi::platform::ByteSpan* pieces, std::size_t count);

// Stores the computed ID in bytes 84-99.
void StampProfileId(std::vector<uint8_t>* profile);

}  // namespace ravoprofyle
