// The ICC profile ID: MD5 of the profile with the flags (44-47), the
// rendering intent (64-67) and the ID itself (84-99) read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/regular_file.h"
#include "siblings/ravoprofyle/md5.h"

namespace ravoprofyle {

Md5Digest ComputeProfileId(const std::vector<uint8_t>& profile);

// The ID of the profile whose bytes are the pieces one after the other; the
// header may be split across pieces.
Md5Digest ComputeProfileId(const kelvapi::platform::ByteSpan* pieces, std::size_t count);

// Stores the computed ID in bytes 84-99.
void StampProfileId(std::vector<uint8_t>* profile);

}  // namespace ravoprofyle
