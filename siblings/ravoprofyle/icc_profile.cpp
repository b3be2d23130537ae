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

Status CheckHeader(const uint8_t* head, std::size_t headSize, uint64_t fileSize, ProfileLayout* layout) {
    const ByteReader reader(head, headSize);
    uint32_t declaredSize = 0;
    uint32_t signature = 0;
    if (fileSize < kHeaderSize + 4 || !reader.Contains(0, kHeaderSize + 4) || !reader.U32(0, &declaredSize) ||
        !reader.U32(kSignatureOffset, &signature) || signature != FourCC("acsp"))
        return kErrNotAProfile;
    // A larger declared size means the end of the profile is missing. A
    // smaller one (trailing bytes after the profile) is tolerated.
    if (declaredSize > fileSize || declaredSize < kHeaderSize + 4) return kErrTruncated;
    uint32_t count = 0;
    reader.U32(kTagTableOffset, &count);
    const uint64_t tableEnd = kTagTableOffset + 4 + uint64_t{count} * kTagEntrySize;
    if (tableEnd > declaredSize) return kErrTagTable;
    layout->declaredSize = declaredSize;
    layout->tagCount = count;
    layout->tableEnd = tableEnd;
    return kOk;
}

Status CheckTagEntry(const TagEntry& tag, const ProfileLayout& layout) {
    // Data may not overlap header or table and must end inside the
    // profile. Unaligned offsets and shared blocks are legal.
    if (tag.offset < layout.tableEnd || uint64_t{tag.offset} + tag.size > layout.declaredSize)
        return kErrTagOutOfBounds;
    return kOk;
}

TagEntry TagEntryAt(const uint8_t* entry) {
    const ByteReader reader(entry, kTagEntrySize);
    TagEntry tag{};
    reader.U32(0, &tag.signature);
    reader.U32(4, &tag.offset);
    reader.U32(8, &tag.size);
    return tag;
}

Status ParseProfile(ProfileBytes&& file, IccProfile* profile) {
    ProfileLayout layout;
    const Status header = CheckHeader(file.data(), file.size(), file.size(), &layout);
    if (header != kOk) return header;

    std::vector<TagEntry> tags;
    tags.reserve(layout.tagCount);
    for (uint32_t i = 0; i < layout.tagCount; ++i) {
        const TagEntry tag = TagEntryAt(file.data() + kTagTableOffset + 4 + std::size_t{i} * kTagEntrySize);
        const Status entry = CheckTagEntry(tag, layout);
        if (entry != kOk) return entry;
        tags.push_back(tag);
    }

    file.resize(layout.declaredSize);  // only ever shrinks: no new buffer
    profile->bytes = std::move(file);
    profile->tags = std::move(tags);
    return kOk;
}

Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile) {
    return ParseProfile(ProfileBytes(file.begin(), file.end()), profile);
}

}  // namespace ravoprofyle
