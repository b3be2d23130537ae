#include "siblings/ravoprofyle/profile_id.h"

#include <algorithm>

namespace ravoprofyle {

namespace icc = kelvapi::icc;

Md5Digest ComputeProfileId(const kelvapi::platform::ByteSpan* pieces, std::size_t count) {
    icc::ProfileIdHasher hasher;
    for (std::size_t i = 0; i < count; ++i) hasher.Update(pieces[i].data, pieces[i].size);
    return hasher.Finish();
}

Md5Digest ComputeProfileId(const std::vector<uint8_t>& profile) {
    return icc::ComputeProfileId(profile.data(), profile.size());
}

void StampProfileId(std::vector<uint8_t>* profile) {
    const Md5Digest id = ComputeProfileId(*profile);
    std::copy(id.begin(), id.end(), profile->begin() + icc::kProfileIdOffset);
}

}  // namespace ravoprofyle
