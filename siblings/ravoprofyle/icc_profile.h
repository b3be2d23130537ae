// A parsed ICC profile: the bytes of the file and its tag directory. Parsing
// checks the structure only (header, tag count, every entry's bounds); the
// tag contents are never interpreted here, so any class and version passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "siblings/ravoprofyle/byte_buffer.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagTableOffset = 128;  // the u32 tag count
constexpr std::size_t kTagEntrySize = 12;
constexpr std::size_t kProfileIdOffset = 84;
constexpr std::size_t kProfileIdSize = 16;
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kSignatureOffset = 36;

struct TagEntry {
    uint32_t signature;
    uint32_t offset;  // from the start of the profile
    uint32_t size;
};

struct IccProfile {
    ProfileBytes bytes;          // the profile, cut to its declared size
    std::vector<TagEntry> tags;  // in the order of the file's tag table

    uint8_t MajorVersion() const { return bytes[kVersionOffset]; }
    // The first entry with this signature, or null.
    const TagEntry* Find(uint32_t signature) const;
    bool HasProfileId() const;
};

// What the first kHeaderSize + 4 bytes of a file and its length say: the
// declared size and the tag count, each checked against the file. The tag
// count is bounded only by what fits in the declared size.
struct ProfileLayout {
    uint32_t declaredSize = 0;
    uint32_t tagCount = 0;
    uint64_t tableEnd = 0;  // first byte after the tag table
};

// `head` holds the file's first `headSize` bytes, `fileSize` its length.
Status CheckHeader(const uint8_t* head, std::size_t headSize, uint64_t fileSize, ProfileLayout* layout);

// One entry of the tag table: its data lies after the table and ends inside
// the declared size.
Status CheckTagEntry(const TagEntry& tag, const ProfileLayout& layout);

// Reads one table entry from the 12 bytes at `entry`.
TagEntry TagEntryAt(const uint8_t* entry);

// Checks the structure of `file` and fills *profile, which takes over the
// buffer. Bytes past the declared size are not part of the profile and are
// dropped. On failure `file` is left as it was.
Status ParseProfile(ProfileBytes&& file, IccProfile* profile);
// The same on a copy of `file`.
Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile);

}  // namespace ravoprofyle
