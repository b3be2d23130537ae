// Serialises a profile with some tags replaced or added. Every other tag is
// copied byte for byte; entries that shared one data block still share one;
// each block starts on a four-byte boundary and is padded with zeros.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/regular_file.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

struct TagReplacement {
    uint32_t signature;
    std::vector<uint8_t> data;  // from the type signature on, unpadded
};

// Every entry with a replaced signature is dropped; the new tag takes the
// table position of the first of them (or goes last when there was none),
// and its data follows the copied blocks. The header is copied with the new
// size; the profile ID is recomputed when the original had one and stays
// zero otherwise. kErrFileTooLarge when the result and `reserve` more bytes
// would not fit the size limit of an edit.
Status SerialiseProfile(const IccProfile& profile, const std::vector<TagReplacement>& replacements,
                        std::vector<uint8_t>* out, uint64_t reserve = 0);

// The same result as pieces, in file order: the new header and tag table
// (held in `head`), then spans into the profile's bytes for the copied
// blocks, into the replacements for the new tags, and of padding zeros.
// The pieces stay valid while the profile, the replacements and this record
// live; the record may be moved but not copied.
struct SerialisedProfile {
    SerialisedProfile() = default;
    SerialisedProfile(const SerialisedProfile&) = delete;
    SerialisedProfile& operator=(const SerialisedProfile&) = delete;
    SerialisedProfile(SerialisedProfile&&) = default;
    SerialisedProfile& operator=(SerialisedProfile&&) = default;

    std::vector<uint8_t> head;
    std::vector<kelvapi::platform::ByteSpan> pieces;
    uint64_t size = 0;
};

Status SerialiseToPieces(const IccProfile& profile, const std::vector<TagReplacement>& replacements,
                         SerialisedProfile* out, uint64_t reserve = 0);

}  // namespace ravoprofyle
