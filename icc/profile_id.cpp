#include "icc/profile_id.h"

#include <algorithm>
#include <cstring>

namespace kelvapi::icc {

void ProfileIdHasher::Update(const uint8_t* data, std::size_t size) {
    if (!headerHashed_) {
        const std::size_t take = std::min(size, kHeaderSize - headerBytes_);
        if (take != 0) std::memcpy(header_ + headerBytes_, data, take);
        headerBytes_ += take;
        data += take;
        size -= take;
        if (headerBytes_ < kHeaderSize) return;
        HashHeader();
    }
    md5_.Update(data, size);
}

void ProfileIdHasher::HashHeader() {
    const auto zero = [&](std::size_t offset, std::size_t count) {
        if (offset < headerBytes_) std::fill(header_ + offset, header_ + std::min(offset + count, headerBytes_), 0);
    };
    zero(kFlagsOffset, 4);
    zero(kRenderingIntentOffset, 4);
    zero(kProfileIdOffset, kProfileIdSize);
    md5_.Update(header_, headerBytes_);
    headerHashed_ = true;
}

ProfileId ProfileIdHasher::Finish() {
    if (!headerHashed_) HashHeader();
    return md5_.Finish();
}

ProfileId ComputeProfileId(const uint8_t* profile, std::size_t size) {
    ProfileIdHasher hasher;
    hasher.Update(profile, size);
    return hasher.Finish();
}

}  // namespace kelvapi::icc
