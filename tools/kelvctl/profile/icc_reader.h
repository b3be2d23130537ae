// Reads an ICC profile for people: the header fields, the tag table, and
// the tags kelvctl understands decoded into named fields (texts and
// numbers). Every read is bounds-checked; a malformed tag is reported as
// such, not trusted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvctl {

// One decoded value: a text, or a list of numbers.
struct TagField {
    std::string name;
    bool isText = false;
    std::string text;
    std::vector<double> numbers;
};

struct IccTag {
    std::string signature;  // "desc", "MHC2", ...
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string type;        // the type signature at the start of its data, "" when unreadable
    std::string bytes;       // the tag's data ("" when out of bounds)
    bool inBounds = false;
    std::vector<TagField> fields;  // empty when kelvctl does not decode this type
    std::string problem;           // why a tag kelvctl knows could not be decoded
};

struct IccProfile {
    uint32_t declaredSize = 0;
    std::size_t fileSize = 0;
    std::string version;       // "4.3.0"
    std::string deviceClass;   // "mntr"
    std::string colourSpace;   // "RGB "
    std::string pcs;           // "XYZ "
    std::string created;       // "2026-12-31 10:00:00", or why it is no date
    bool dateValid = false;
    std::string profileId;     // 32 hex digits, all zero when not computed
    std::string computedId;    // the MD5 of the profile as ICC defines it
    bool idComputed = false;   // the header's ID is not zero
    std::string header;        // the 128 header bytes as stored, for diff
    // The remaining header fields, decoded for people.
    std::vector<TagField> otherHeaderFields;
    std::vector<IccTag> tags;
};

// Throws InputError (naming sourceName) when the bytes are not an ICC
// profile: shorter than header and tag count, no 'acsp', or a tag table
// running past the end.
IccProfile ReadIccProfile(const std::string& bytes, const std::string& sourceName);

// "display (mntr)" and the like.
std::string DeviceClassTitle(const std::string& signature);

// The header fields as named fields, for show and diff alike.
std::vector<TagField> HeaderFields(const IccProfile& profile);

// HeaderFields and every other field of the header (CMM, platform, flags,
// manufacturer, model, attributes, rendering intent, illuminant, creator,
// reserved bytes), for show and diff.
std::vector<TagField> AllHeaderFields(const IccProfile& profile);

// The header fields whose stored bytes differ between two profiles, by the
// names AllHeaderFields gives them, each with its bytes in hex. Every byte
// of the 128 belongs to one field, so no difference goes unnamed even where
// the decoded values read the same.
struct HeaderBytesChange {
    std::string name;
    std::string before, after;  // hex
};
std::vector<HeaderBytesChange> HeaderBytesChanges(const IccProfile& before, const IccProfile& after);

// Why the library's profile reader would refuse these bytes, naming the
// part (the header, the tag table, the tag) at fault; empty when the
// header and the tag table are sound and every tag lies in the file.
std::string ProfileDamage(const std::string& bytes);

}  // namespace kelvctl
