#include "icc/tag_table.h"

#include <algorithm>

#include "icc/byte_order.h"

namespace kelvapi::icc {

LayoutProblem ReadLayout(const uint8_t* head, std::size_t headSize, uint64_t fileSize, ProfileLayout* layout) {
    const ByteReader reader(head, headSize);
    uint32_t declaredSize = 0;
    uint32_t signature = 0;
    uint32_t count = 0;
    if (fileSize < kFirstTagEntryOffset || !reader.U32(kTagCountOffset, &count)) return LayoutProblem::kShorterThanHeader;
    reader.U32(kSizeOffset, &declaredSize);
    reader.U32(kSignatureOffset, &signature);
    if (signature != kProfileFileSignature) return LayoutProblem::kNoFileSignature;

    layout->declaredSize = declaredSize;
    layout->tagCount = count;
    layout->tableEnd = kFirstTagEntryOffset + uint64_t{count} * kTagEntrySize;
    // A larger declared size means the end of the profile is missing.
    if (declaredSize > fileSize) return LayoutProblem::kDeclaredSizePastFile;
    if (declaredSize < kFirstTagEntryOffset) return LayoutProblem::kDeclaredSizeTooSmall;
    if (layout->tableEnd > declaredSize) return LayoutProblem::kTableRunsPastProfile;
    return LayoutProblem::kNone;
}

TagEntry TagEntryAt(const uint8_t* entry) {
    const ByteReader reader(entry, kTagEntrySize);
    TagEntry tag{};
    reader.U32(0, &tag.signature);
    reader.U32(4, &tag.offset);
    reader.U32(8, &tag.size);
    return tag;
}

TagPlacement PlaceTag(const TagEntry& tag, uint64_t tableEnd, uint64_t profileEnd) {
    if (tag.offset < kHeaderSize) return TagPlacement::kInHeader;
    if (tag.offset < tableEnd) return TagPlacement::kInTagTable;
    if (uint64_t{tag.offset} + tag.size > profileEnd) return TagPlacement::kPastEnd;
    return TagPlacement::kInside;
}

std::vector<PlacedTag> ReadTagTable(const uint8_t* data, std::size_t size, const ProfileLayout& layout) {
    const uint64_t profileEnd = std::min<uint64_t>(layout.declaredSize, size);
    const uint64_t available = size < kFirstTagEntryOffset ? 0 : (size - kFirstTagEntryOffset) / kTagEntrySize;
    const uint64_t count = std::min<uint64_t>(layout.tagCount, available);
    std::vector<PlacedTag> table;
    table.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const TagEntry entry = TagEntryAt(data + kFirstTagEntryOffset + static_cast<std::size_t>(i) * kTagEntrySize);
        table.push_back({entry, PlaceTag(entry, layout.tableEnd, profileEnd)});
    }
    return table;
}

const char* TagPlacementText(TagPlacement placement) {
    switch (placement) {
        case TagPlacement::kInside: return "";
        case TagPlacement::kInHeader: return "starts inside the header";
        case TagPlacement::kInTagTable: return "starts inside the tag table";
        case TagPlacement::kPastEnd: return "runs past the end of the profile";
    }
    return "";
}

}  // namespace kelvapi::icc
