/*
 * Lists the tag entries whose data reaches past a profile's declared size, and logs them. The list
 * can be built from the file or from bytes already in memory; both ways read the layout first and
 * then judge entries with the same helper. Callers must build the list before the edit, while the
 * table still holds these entries, and log it after the edit succeeds.
 */
#include "kelvapi/gamut/dropped_tags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/tag_table.h"
#include "kelvapi/common/log.h"
#include "kelvapi/gamut/profile_path.h"
#include "platform/regular_file.h"

namespace kelvapi {

namespace {

// Table entries read per step, so a huge table is never held whole.
constexpr std::size_t kEntriesPerRead = 4096;

// Adds those of `count` table entries at `entries` whose data runs past the
// profile's declared size.
void CollectEntriesPastTheEnd(const uint8_t* entries, std::size_t count, const icc::ProfileLayout& layout,
                              TagsPastTheEnd& found) {
    for (std::size_t i = 0; i < count; ++i) {
        const icc::TagEntry tag = icc::TagEntryAt(entries + i * icc::kTagEntrySize);
        // Measured against the size the header declares, not the length of the file.
        if (icc::PlaceTag(tag, layout.tableEnd, layout.declaredSize) == icc::TagPlacement::kPastEnd)
            found.entries.push_back(tag);
    }
}

}  // namespace

TagsPastTheEnd FindTagsPastTheEnd(const char* path) {
    TagsPastTheEnd found;
    platform::RegularFile file;
    uint64_t fileSize = 0;
    // Each early return hands back an empty list with profileSize 0, so a caller cannot tell an
    // unreadable profile from one without such entries except by that size.
    if (path == nullptr || !OpenForReading(path, &file) || !file.SizeAtOpen(&fileSize)) return found;
    // Holds everything before the first tag entry, which is all ReadLayout is given.
    uint8_t head[icc::kFirstTagEntryOffset] = {};
    if (fileSize < sizeof(head) || !file.ReadExactlyAt(0, head, sizeof(head))) return found;
    icc::ProfileLayout layout;
    if (icc::ReadLayout(head, sizeof(head), fileSize, &layout) != icc::LayoutProblem::kNone) return found;
    found.profileSize = layout.declaredSize;

    std::vector<uint8_t> entries;
    // A table of 5000 entries takes two reads, of 4096 and then 904. The 64-bit counter keeps the
    // offset arithmetic below from wrapping at 32 bits.
    for (uint64_t first = 0; first < layout.tagCount; first += kEntriesPerRead) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kEntriesPerRead, layout.tagCount - first));
        entries.resize(count * icc::kTagEntrySize);
        // A failed read also discards the entries found so far: the caller gets the whole list or
        // none.
        if (!file.ReadExactlyAt(icc::kFirstTagEntryOffset + first * icc::kTagEntrySize, entries.data(), entries.size()))
            return TagsPastTheEnd();
        CollectEntriesPastTheEnd(entries.data(), count, layout, found);
    }
    return found;
}

TagsPastTheEnd FindTagsPastTheEndIn(const uint8_t* bytes, std::size_t size) {
    TagsPastTheEnd found;
    icc::ProfileLayout layout;
    if (bytes == nullptr || size < icc::kFirstTagEntryOffset ||
        icc::ReadLayout(bytes, icc::kFirstTagEntryOffset, size, &layout) != icc::LayoutProblem::kNone)
        return found;
    // A table that runs past the bytes is one the file could not give whole either.
    if (icc::kFirstTagEntryOffset + static_cast<uint64_t>(layout.tagCount) * icc::kTagEntrySize > size)
        return found;
    found.profileSize = layout.declaredSize;
    // The check above proved that the table lies inside the bytes, so it can be walked in one call
    // without copying.
    CollectEntriesPastTheEnd(bytes + icc::kFirstTagEntryOffset, layout.tagCount, layout, found);
    return found;
}

// An empty list logs nothing. The temporary string from SignatureText lives until LogF returns, so
// its c_str() stays valid for the call.
void LogDroppedTags(const TagsPastTheEnd& tags) {
    for (const icc::TagEntry& tag : tags.entries)
        LogF("Tag '%s' (offset %u, %u bytes) lay past the end of the %u-byte profile: the edit dropped it\n",
             icc::SignatureText(tag.signature).c_str(), static_cast<unsigned>(tag.offset),
             static_cast<unsigned>(tag.size), static_cast<unsigned>(tags.profileSize));
}

}  // namespace kelvapi
