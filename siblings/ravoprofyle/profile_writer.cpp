#include "siblings/ravoprofyle/profile_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "siblings/ravoprofyle/byte_order.h"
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

Status SerialiseProfile(const IccProfile& profile, const std::vector<TagReplacement>& replacements,
                        std::vector<uint8_t>* out, uint64_t reserve) {
    const std::vector<PlannedTag> plan = PlanTable(profile, replacements);
    const uint64_t tableEnd = kTagTableOffset + 4 + plan.size() * uint64_t{kTagEntrySize};

    // New offsets: original blocks first, in their old order, one block per
    // distinct (offset, size) so shared data stays shared; then new data.
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> blockOffsets;
    for (const PlannedTag& tag : plan)
        if (tag.original != nullptr) blockOffsets[{tag.original->offset, tag.original->size}] = 0;
    uint64_t end = tableEnd;
    for (auto& block : blockOffsets) {
        block.second = AlignUp4(end);
        end = block.second + block.first.second;
    }
    std::vector<uint64_t> newDataOffsets;
    for (const PlannedTag& tag : plan) {
        if (tag.replacement == nullptr) continue;
        newDataOffsets.push_back(AlignUp4(end));
        end = newDataOffsets.back() + tag.replacement->data.size();
    }
    end = AlignUp4(end);
    // The next edit must be able to read the result back.
    if (end + reserve > kMaxProfileSize) return kErrFileTooLarge;

    std::vector<uint8_t> bytes(profile.bytes.begin(), profile.bytes.begin() + kHeaderSize);
    bytes.resize(static_cast<std::size_t>(end), 0);
    PutU32At(&bytes, 0, static_cast<uint32_t>(end));
    PutU32At(&bytes, kTagTableOffset, static_cast<uint32_t>(plan.size()));

    std::size_t entryAt = kTagTableOffset + 4;
    std::size_t nextNewData = 0;
    for (const PlannedTag& tag : plan) {
        uint64_t offset = 0;
        std::size_t size = 0;
        const uint8_t* source = nullptr;
        if (tag.original != nullptr) {
            offset = blockOffsets.at({tag.original->offset, tag.original->size});
            size = tag.original->size;
            source = profile.bytes.data() + tag.original->offset;
        } else {
            offset = newDataOffsets[nextNewData++];
            size = tag.replacement->data.size();
            source = tag.replacement->data.data();
        }
        // Shared blocks are simply copied twice to the same place.
        std::copy(source, source + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        PutU32At(&bytes, entryAt, tag.signature);
        PutU32At(&bytes, entryAt + 4, static_cast<uint32_t>(offset));
        PutU32At(&bytes, entryAt + 8, static_cast<uint32_t>(size));
        entryAt += kTagEntrySize;
    }

    if (profile.HasProfileId()) StampProfileId(&bytes);
    *out = std::move(bytes);
    return kOk;
}

}  // namespace ravoprofyle
