#include "siblings/ravoprofyle/icc_profile.h"

#include <utility>

#include "siblings/ravoprofyle/byte_order.h"

namespace ravoprofyle {

const TagEntry* IccProfile::Find(uint32_t signature) const {
    for (const TagEntry& tag : tags)
        if (tag.signature == signature) return &tag;
    return nullptr;
}

bool IccProfile::HasProfileId() const {
    for (std::size_t i = 0; i < kProfileIdSize; ++i)
        if (bytes[kProfileIdOffset + i] != 0) return true;
    return false;
}

Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile) {
    const ByteReader whole(file);
    uint32_t declaredSize = 0;
    uint32_t signature = 0;
    if (!whole.Contains(0, kHeaderSize + 4) || !whole.U32(0, &declaredSize) ||
        !whole.U32(kSignatureOffset, &signature) || signature != FourCC("acsp"))
        return kErrNotAProfile;
    // A larger declared size means the end of the profile is missing. A
    // smaller one (trailing bytes after the profile) is tolerated.
    if (declaredSize > file.size() || declaredSize < kHeaderSize + 4) return kErrTruncated;

    const ByteReader reader(file.data(), declaredSize);
    uint32_t count = 0;
    reader.U32(kTagTableOffset, &count);
    if (count > kMaxTagCount) return kErrTagTable;
    const uint64_t tableEnd = kTagTableOffset + 4 + uint64_t{count} * kTagEntrySize;
    if (tableEnd > declaredSize) return kErrTagTable;

    std::vector<TagEntry> tags;
    tags.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = kTagTableOffset + 4 + uint64_t{i} * kTagEntrySize;
        TagEntry tag{};
        reader.U32(at, &tag.signature);
        reader.U32(at + 4, &tag.offset);
        reader.U32(at + 8, &tag.size);
        // Data may not overlap header or table and must end inside the
        // profile. Unaligned offsets and shared blocks are legal.
        if (tag.offset < tableEnd || !reader.Contains(tag.offset, tag.size)) return kErrTagOutOfBounds;
        tags.push_back(tag);
    }

    profile->bytes.assign(file.begin(), file.begin() + declaredSize);
    profile->tags = std::move(tags);
    return kOk;
}

}  // namespace ravoprofyle
