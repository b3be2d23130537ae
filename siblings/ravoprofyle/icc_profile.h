// A parsed ICC profile: the bytes of the file and its tag directory. Parsing
// checks the structure only (header, tag count, every entry's bounds); the
// tag contents are never interpreted here, so any class and version passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagTableOffset = 128;  // the u32 tag count
constexpr std::size_t kTagEntrySize = 12;
constexpr std::size_t kProfileIdOffset = 84;
constexpr std::size_t kProfileIdSize = 16;
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kSignatureOffset = 36;

// Far above any real profile (they hold a few dozen tags) and still small
// enough that a table of this size is cheap to walk.
constexpr uint32_t kMaxTagCount = 1024;

struct TagEntry {
    uint32_t signature;
    uint32_t offset;  // from the start of the profile
    uint32_t size;
};

struct IccProfile {
    std::vector<uint8_t> bytes;  // the profile, cut to its declared size
    std::vector<TagEntry> tags;  // in the order of the file's tag table

    uint8_t MajorVersion() const { return bytes[kVersionOffset]; }
    // The first entry with this signature, or null.
    const TagEntry* Find(uint32_t signature) const;
    bool HasProfileId() const;
};

// Checks the structure of `file` and fills *profile. Bytes past the
// declared size are not part of the profile and are dropped.
Status ParseProfile(const std::vector<uint8_t>& file, IccProfile* profile);

}  // namespace ravoprofyle
