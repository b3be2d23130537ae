// One edit of a profile file from start to end: read, check the structure,
// build the new tags, serialise and replace the file atomically. The first
// failure ends the edit and leaves the file as it was.
#pragma once

#include <functional>
#include <vector>

#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/profile_writer.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

// Reads and parses the profile at `path` (a narrow path as the exports get it).
Status LoadProfile(const char* path, IccProfile* profile);

using TagBuilder = std::function<Status(const IccProfile& profile, std::vector<TagReplacement>* replacements)>;

Status EditProfile(const char* path, const TagBuilder& buildTags);

}  // namespace ravoprofyle
