// One edit of a profile file from start to end: undo an interrupted earlier
// edit, read, check the structure, build the new tags, serialise and replace
// the file durably. The first failure ends the edit and leaves the file as
// it was.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/profile_writer.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

// Checks the structure of the profile at `path` (a narrow path as the
// exports get it) without holding it in memory: a profile of any size passes.
Status CheckProfile(const char* path);

using TagBuilder = std::function<Status(const IccProfile& profile, std::vector<TagReplacement>* replacements)>;

// `reserve`: bytes the result must leave below the edit size limit, so that
// a following edit cannot fail for a size this one could have known.
Status EditProfile(const char* path, const TagBuilder& buildTags, uint64_t reserve = 0);

}  // namespace ravoprofyle
