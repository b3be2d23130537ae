// The tag entries an edit of the profile library drops: those whose data
// runs past the end of the profile. Nothing can read their data, so the
// library edits such a profile without them; the log names each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/tag_table.h"

namespace kelvapi {

struct TagsPastTheEnd {
    uint32_t profileSize = 0;
    std::vector<icc::TagEntry> entries;
};

// Reads the profile's header and tag table (not its data): the entries
// whose data runs past the declared size. None for a sound profile or one
// that cannot be read (the edit reports that).
TagsPastTheEnd FindTagsPastTheEnd(const char* path);
// The same of a profile already read whole into `bytes`.
TagsPastTheEnd FindTagsPastTheEndIn(const uint8_t* bytes, std::size_t size);

// One log line per entry, once the edit that dropped them has succeeded.
void LogDroppedTags(const TagsPastTheEnd& tags);

}  // namespace kelvapi
