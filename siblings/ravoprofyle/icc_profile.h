// A parsed ICC profile: the bytes of the file and its tag directory. The
// structure is read by the shared ICC layer (icc/); this library judges it:
// header, tag count and every entry's bounds. The tag contents are never
// interpreted here, so any class and version passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/byte_order.h"
#include "icc/profile_header.h"
#include "icc/tag_table.h"
#include "siblings/ravoprofyle/byte_buffer.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

using kelvapi::icc::ByteReader;
using kelvapi::icc::ByteWriter;
using kelvapi::icc::FourCC;
using kelvapi::icc::kFirstTagEntryOffset;
using kelvapi::icc::kHeaderSize;
using kelvapi::icc::kProfileIdOffset;
using kelvapi::icc::kProfileIdSize;
using kelvapi::icc::kTagCountOffset;
using kelvapi::icc::kTagEntrySize;
using kelvapi::icc::ProfileLayout;
using kelvapi::icc::PutU32At;
using kelvapi::icc::TagEntry;
using kelvapi::icc::TagEntryAt;

struct IccProfile {
    ProfileBytes bytes;          // the profile, cut to its declared size
    std::vector<TagEntry> tags;  // in the order of the file's tag table
    // Entries whose data runs past the end of the profile, in table order.
    // They are not in `tags`: nothing can read their data, so an edit drops
    // them (as Little CMS, colord and mutter do when they read such a file).
    std::vector<TagEntry> droppedTags;

    uint8_t MajorVersion() const { return bytes[kelvapi::icc::kVersionOffset]; }
    uint32_t ColourSpace() const;
    // The first entry with this signature, or null.
    const TagEntry* Find(uint32_t signature) const;
    bool HasProfileId() const;
};

// The declared size and the tag count of the file whose first `headSize`
// bytes are at `head`, each checked against the file's length `fileSize`.
// The tag count is bounded only by what fits in the declared size.
Status CheckHeader(const uint8_t* head, std::size_t headSize, uint64_t fileSize, ProfileLayout* layout);

// One entry of the tag table: kErrTagOutOfBounds when its data starts inside
// the header or the tag table, kOk otherwise, an entry whose data runs past
// the declared size included (an edit drops it: LiesPastTheEnd).
Status CheckTagEntry(const TagEntry& tag, const ProfileLayout& layout);
bool LiesPastTheEnd(const TagEntry& tag, const ProfileLayout& layout);

// Checks the structure of `file` and fills *profile, which takes over the
// buffer. Bytes past the declared size are not part of the profile and are
// dropped, as are the entries whose data runs past it (into droppedTags).
// On failure `file` is left as it was.
Status ParseProfile(ProfileBytes&& file, IccProfile* profile);
// The same on a copy of `file`.
Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile);

}  // namespace ravoprofyle
