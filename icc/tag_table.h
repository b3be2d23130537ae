// The tag table of an ICC profile: the declared size and tag count checked
// against the file, and each entry placed against the profile's bounds. Tag
// data is never interpreted here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/profile_header.h"

namespace kelvapi::icc {

constexpr std::size_t kTagCountOffset = kHeaderSize;  // the u32 tag count
constexpr std::size_t kFirstTagEntryOffset = kTagCountOffset + 4;
constexpr std::size_t kTagEntrySize = 12;

struct TagEntry {
    uint32_t signature;
    uint32_t offset;  // from the start of the profile
    uint32_t size;
};

// What the first kFirstTagEntryOffset bytes of a file and its length say.
struct ProfileLayout {
    uint32_t declaredSize = 0;
    uint32_t tagCount = 0;
    uint64_t tableEnd = 0;  // first byte after the tag table
};

// The first problem of the checks, in the order they are made.
enum class LayoutProblem {
    kNone,
    kShorterThanHeader,      // fewer than the header and the tag count
    kNoFileSignature,        // no 'acsp' at byte 36
    kDeclaredSizePastFile,   // the declared size is larger than the file
    kDeclaredSizeTooSmall,   // the declared size ends before the tag count
    kTableRunsPastProfile,   // the tag table ends after the declared size
};

// `head` holds the file's first `headSize` bytes, `fileSize` its length.
// *layout is filled whenever the header and the tag count are there and
// carry 'acsp', whatever the later checks say, so a reader can go on to
// show a profile the library would refuse. A declared size below the file's
// length is sound: the bytes after it are not part of the profile.
LayoutProblem ReadLayout(const uint8_t* head, std::size_t headSize, uint64_t fileSize, ProfileLayout* layout);

// The entry whose 12 bytes start at `entry`.
TagEntry TagEntryAt(const uint8_t* entry);

// Where a tag's data lies. Entries that share or overlap each other's data
// are sound; so are unaligned offsets.
enum class TagPlacement {
    kInside,      // after the tag table, ending inside the profile
    kInHeader,    // starts inside the 128-byte header
    kInTagTable,  // starts inside the tag count or the tag table
    kPastEnd,     // ends past the profile's end
};

// `profileEnd`: the declared size, or the bytes there are when fewer.
TagPlacement PlaceTag(const TagEntry& tag, uint64_t tableEnd, uint64_t profileEnd);

struct PlacedTag {
    TagEntry entry;
    TagPlacement placement;
};

// The whole table of the profile in `data` (`size` bytes, at least up to
// layout.tableEnd), each entry with its placement against the smaller of
// the declared size and `size`.
std::vector<PlacedTag> ReadTagTable(const uint8_t* data, std::size_t size, const ProfileLayout& layout);

// "starts inside the header" and the like, for messages; "" for kInside.
const char* TagPlacementText(TagPlacement placement);

}  // namespace kelvapi::icc
