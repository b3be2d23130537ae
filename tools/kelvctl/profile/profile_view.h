// A read profile shown to people and programs (show), and two profiles
// compared header field by header field and tag by tag (diff, --dry-run).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/report/json_output.h"

namespace kelvctl {

// "name: value" lines of the profile, and the same as JSON members.
std::string ShowReport(const IccProfile& profile, const std::string& file);
void WriteProfileJson(Json& json, const IccProfile& profile);

enum class TagChange { Same, Changed, Added, Removed };

struct FieldChange {
    std::string name;
    std::optional<TagField> before;  // empty when the field is new
    std::optional<TagField> after;   // empty when it went away
};

struct TagDifference {
    std::string signature;
    TagChange change = TagChange::Same;
    const IccTag* before = nullptr;
    const IccTag* after = nullptr;
    std::vector<FieldChange> fields;  // the decoded fields that differ
};

struct ProfileDifference {
    std::vector<FieldChange> header;
    std::vector<TagDifference> tags;  // every tag of either profile, in order
    bool same() const;
};

ProfileDifference CompareProfiles(const IccProfile& before, const IccProfile& after);

std::string DiffReport(const ProfileDifference& difference);
void WriteDiffJson(Json& json, const ProfileDifference& difference);

}  // namespace kelvctl
