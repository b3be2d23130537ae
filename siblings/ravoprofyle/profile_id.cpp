#include "siblings/ravoprofyle/profile_id.h"

#include <algorithm>

#include "siblings/ravoprofyle/icc_profile.h"

namespace ravoprofyle {

Md5Digest ComputeProfileId(const std::vector<uint8_t>& profile) {
    std::vector<uint8_t> copy(profile.begin(), profile.begin() + std::min(profile.size(), kHeaderSize));
    copy.resize(kHeaderSize, 0);
    std::fill(copy.begin() + 44, copy.begin() + 48, 0);
    std::fill(copy.begin() + 64, copy.begin() + 68, 0);
    std::fill(copy.begin() + kProfileIdOffset, copy.begin() + kProfileIdOffset + kProfileIdSize, 0);
    Md5 md5;
    md5.Update(copy.data(), std::min(profile.size(), kHeaderSize));
    if (profile.size() > kHeaderSize) md5.Update(profile.data() + kHeaderSize, profile.size() - kHeaderSize);
    return md5.Finish();
}

void StampProfileId(std::vector<uint8_t>* profile) {
    const Md5Digest id = ComputeProfileId(*profile);
    std::copy(id.begin(), id.end(), profile->begin() + kProfileIdOffset);
}

}  // namespace ravoprofyle
