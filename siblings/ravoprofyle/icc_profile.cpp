#include "siblings/ravoprofyle/icc_profile.h"

#include <utility>

namespace ravoprofyle {

namespace icc = kelvapi::icc;

uint32_t IccProfile::ColourSpace() const {
    uint32_t space = 0;
    ByteReader(bytes.data(), bytes.size()).U32(icc::kColourSpaceOffset, &space);
    return space;
}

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
    ProfileLayout read;
    switch (icc::ReadLayout(head, headSize, fileSize, &read)) {
        case icc::LayoutProblem::kNone: break;
        case icc::LayoutProblem::kShorterThanHeader:
        case icc::LayoutProblem::kNoFileSignature: return kErrNotAProfile;
        case icc::LayoutProblem::kDeclaredSizePastFile:
        case icc::LayoutProblem::kDeclaredSizeTooSmall: return kErrTruncated;
        case icc::LayoutProblem::kTableRunsPastProfile: return kErrTagTable;
    }
    *layout = read;
    return kOk;
}

Status CheckTagEntry(const TagEntry& tag, const ProfileLayout& layout) {
    // Data may not overlap header or table. Unaligned offsets and shared
    // blocks are legal.
    switch (icc::PlaceTag(tag, layout.tableEnd, layout.declaredSize)) {
        case icc::TagPlacement::kInHeader:
        case icc::TagPlacement::kInTagTable: return kErrTagOutOfBounds;
        case icc::TagPlacement::kInside:
        case icc::TagPlacement::kPastEnd: break;
    }
    return kOk;
}

bool LiesPastTheEnd(const TagEntry& tag, const ProfileLayout& layout) {
    return icc::PlaceTag(tag, layout.tableEnd, layout.declaredSize) == icc::TagPlacement::kPastEnd;
}

Status ParseProfile(ProfileBytes&& file, IccProfile* profile) {
    ProfileLayout layout;
    const Status header = CheckHeader(file.data(), file.size(), file.size(), &layout);
    if (header != kOk) return header;

    std::vector<TagEntry> tags;
    std::vector<TagEntry> dropped;
    tags.reserve(layout.tagCount);
    for (uint32_t i = 0; i < layout.tagCount; ++i) {
        const TagEntry tag = TagEntryAt(file.data() + kFirstTagEntryOffset + std::size_t{i} * kTagEntrySize);
        const Status entry = CheckTagEntry(tag, layout);
        if (entry != kOk) return entry;
        (LiesPastTheEnd(tag, layout) ? dropped : tags).push_back(tag);
    }

    file.resize(layout.declaredSize);  // only ever shrinks: no new buffer
    profile->bytes = std::move(file);
    profile->tags = std::move(tags);
    profile->droppedTags = std::move(dropped);
    return kOk;
}

Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile) {
    return ParseProfile(ProfileBytes(file.begin(), file.end()), profile);
}

}  // namespace ravoprofyle
