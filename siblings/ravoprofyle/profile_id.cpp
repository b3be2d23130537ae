#include "siblings/ravoprofyle/profile_id.h"

#include <algorithm>
#include <cstring>

#include "siblings/ravoprofyle/icc_profile.h"

namespace ravoprofyle {

namespace platform = kelvapi::platform;

Md5Digest ComputeProfileId(const platform::ByteSpan* pieces, std::size_t count) {
    // The header is hashed from a copy with the excluded fields zeroed; every
    // byte after it straight from its piece.
    uint8_t header[kHeaderSize] = {};
    std::size_t headerBytes = 0;
    std::size_t piece = 0;
    std::size_t within = 0;  // bytes of pieces[piece] already taken into the header
    while (piece < count && headerBytes < kHeaderSize) {
        const std::size_t take = std::min(pieces[piece].size, kHeaderSize - headerBytes);
        if (take != 0) std::memcpy(header + headerBytes, pieces[piece].data, take);
        headerBytes += take;
        if (take < pieces[piece].size) {
            within = take;
            break;
        }
        ++piece;
    }
    std::fill(header + 44, header + 48, 0);
    std::fill(header + 64, header + 68, 0);
    std::fill(header + kProfileIdOffset, header + kProfileIdOffset + kProfileIdSize, 0);

    Md5 md5;
    md5.Update(header, headerBytes);
    if (piece < count) {
        md5.Update(pieces[piece].data + within, pieces[piece].size - within);
        for (++piece; piece < count; ++piece) md5.Update(pieces[piece].data, pieces[piece].size);
    }
    return md5.Finish();
}

Md5Digest ComputeProfileId(const std::vector<uint8_t>& profile) {
    const platform::ByteSpan whole{profile.data(), profile.size()};
    return ComputeProfileId(&whole, 1);
}

void StampProfileId(std::vector<uint8_t>* profile) {
    const Md5Digest id = ComputeProfileId(*profile);
    std::copy(id.begin(), id.end(), profile->begin() + kProfileIdOffset);
}

}  // namespace ravoprofyle
