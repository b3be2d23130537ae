#include "siblings/ravoprofyle/profile_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "icc/byte_order.h"
#include "siblings/ravoprofyle/file_io.h"
#include "siblings/ravoprofyle/profile_id.h"

namespace ravoprofyle {
namespace {

// A tag of the new table: either a copy of an original data block or the
// data of a replacement.
struct PlannedTag {
    uint32_t signature;
    const TagEntry* original;            // null for a replacement
    const TagReplacement* replacement;   // null for a copied tag
};

const TagReplacement* FindReplacement(const std::vector<TagReplacement>& replacements, uint32_t signature) {
    for (const TagReplacement& r : replacements)
        if (r.signature == signature) return &r;
    return nullptr;
}

std::vector<PlannedTag> PlanTable(const IccProfile& profile, const std::vector<TagReplacement>& replacements) {
    std::vector<PlannedTag> plan;
    std::vector<const TagReplacement*> placed;
    for (const TagEntry& tag : profile.tags) {
        const TagReplacement* replacement = FindReplacement(replacements, tag.signature);
        if (replacement == nullptr) {
            plan.push_back({tag.signature, &tag, nullptr});
        } else if (std::find(placed.begin(), placed.end(), replacement) == placed.end()) {
            plan.push_back({tag.signature, nullptr, replacement});
            placed.push_back(replacement);
        }
    }
    for (const TagReplacement& r : replacements)
        if (std::find(placed.begin(), placed.end(), &r) == placed.end()) plan.push_back({r.signature, nullptr, &r});
    return plan;
}

uint64_t AlignUp4(uint64_t value) { return (value + 3) & ~uint64_t{3}; }

}  // namespace

Status SerialiseToPieces(const IccProfile& profile, const std::vector<TagReplacement>& replacements,
                         SerialisedProfile* out, uint64_t reserve) {
    static const uint8_t kPadding[4] = {0, 0, 0, 0};
    const std::vector<PlannedTag> plan = PlanTable(profile, replacements);
    const uint64_t tableEnd = kFirstTagEntryOffset + plan.size() * uint64_t{kTagEntrySize};
    if (tableEnd > kMaxProfileSize) return kErrFileTooLarge;

    SerialisedProfile result;
    result.head.assign(profile.bytes.begin(), profile.bytes.begin() + kHeaderSize);
    result.head.resize(static_cast<std::size_t>(tableEnd), 0);
    result.pieces.push_back({nullptr, 0});  // the head, once it is complete
    uint64_t end = tableEnd;
    const auto append = [&](const uint8_t* data, std::size_t size) {
        const uint64_t at = AlignUp4(end);
        if (at != end) result.pieces.push_back({kPadding, static_cast<std::size_t>(at - end)});
        if (size != 0) result.pieces.push_back({data, size});
        end = at + size;
        return at;
    };

    // New offsets: original blocks first, in their old order, one block per
    // distinct (offset, size) so shared data stays shared; then new data.
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> blockOffsets;
    for (const PlannedTag& tag : plan)
        if (tag.original != nullptr) blockOffsets[{tag.original->offset, tag.original->size}] = 0;
    for (auto& block : blockOffsets)
        block.second = append(profile.bytes.data() + block.first.first, block.first.second);

    std::size_t entryAt = kFirstTagEntryOffset;
    for (const PlannedTag& tag : plan) {
        uint64_t offset = 0;
        std::size_t size = 0;
        if (tag.original != nullptr) {
            offset = blockOffsets.at({tag.original->offset, tag.original->size});
            size = tag.original->size;
        } else {
            size = tag.replacement->data.size();
            offset = append(tag.replacement->data.data(), size);
        }
        PutU32At(&result.head, entryAt, tag.signature);
        PutU32At(&result.head, entryAt + 4, static_cast<uint32_t>(offset));
        PutU32At(&result.head, entryAt + 8, static_cast<uint32_t>(size));
        entryAt += kTagEntrySize;
    }
    append(nullptr, 0);  // the length a multiple of four
    // The next edit must be able to read the result back.
    if (end + reserve > kMaxProfileSize) return kErrFileTooLarge;

    PutU32At(&result.head, 0, static_cast<uint32_t>(end));
    PutU32At(&result.head, kTagCountOffset, static_cast<uint32_t>(plan.size()));
    result.pieces.front() = {result.head.data(), result.head.size()};
    if (profile.HasProfileId()) {
        const Md5Digest id = ComputeProfileId(result.pieces.data(), result.pieces.size());
        std::copy(id.begin(), id.end(), result.head.begin() + kProfileIdOffset);
    }
    result.size = end;
    *out = std::move(result);
    return kOk;
}

Status SerialiseProfile(const IccProfile& profile, const std::vector<TagReplacement>& replacements,
                        std::vector<uint8_t>* out, uint64_t reserve) {
    SerialisedProfile pieces;
    const Status status = SerialiseToPieces(profile, replacements, &pieces, reserve);
    if (status != kOk) return status;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(pieces.size));
    for (const kelvapi::platform::ByteSpan& piece : pieces.pieces)
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    *out = std::move(bytes);
    return kOk;
}

}  // namespace ravoprofyle
