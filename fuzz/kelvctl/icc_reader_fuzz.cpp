// Arbitrary bytes as a profile for 'kelvctl show' and 'kelvctl diff'. The
// reader refuses bad input only with InputError. An accepted profile lists
// every entry of its tag table; a tag in bounds holds the file's bytes at
// its offset, one out of bounds holds none and says so; signatures are four
// printable characters and the IDs 32 hex digits. The report and the JSON
// of show are made without an exception, the JSON reads back with kelvctl's
// strict reader, and a profile compared with itself is the same.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/io/json_document.h"
#include "tools/kelvctl/report/json_output.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/profile/profile_view.h"
#include "scratch_file.h"

using kelvctl::IccProfile;
using kelvctl::IccTag;
using kelvfuzz::Check;

namespace {

uint32_t Be32(const std::string& b, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

bool IsSignature(const std::string& text) {
    if (text.size() != 4) return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool IsHexId(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

void CheckTag(const IccTag& tag, const std::string& bytes, std::size_t entry) {
    Check(IsSignature(tag.signature), "a tag signature is not four printable characters");
    Check(tag.offset == Be32(bytes, entry + 4) && tag.size == Be32(bytes, entry + 8), "a tag entry is misread");
    // Tag data starts after the tag table and ends inside the file.
    const uint64_t tableEnd = 132 + 12 * uint64_t{Be32(bytes, 128)};
    const bool inFile = tag.offset >= tableEnd && tag.offset <= bytes.size() && tag.size <= bytes.size() - tag.offset;
    Check(tag.inBounds == inFile, "a tag is placed wrongly in or out of the file");
    if (!tag.inBounds) {
        Check(tag.bytes.empty() && tag.fields.empty() && !tag.problem.empty(), "a tag outside the file is decoded");
        return;
    }
    Check(tag.bytes == bytes.substr(tag.offset, tag.size), "a tag's data are not the file's bytes");
    Check(tag.type.empty() || IsSignature(tag.type), "a tag type is not four printable characters");
    Check(tag.fields.empty() || tag.problem.empty(), "a tag is both decoded and malformed");
}

void CheckProfile(const IccProfile& profile, const std::string& bytes) {
    Check(bytes.size() >= 132 && bytes.compare(36, 4, "acsp") == 0, "a file without header or 'acsp' is accepted");
    Check(profile.fileSize == bytes.size() && profile.declaredSize == Be32(bytes, 0), "the sizes are misread");
    Check(profile.tags.size() == Be32(bytes, 128), "not every entry of the tag table is listed");
    for (std::size_t i = 0; i < profile.tags.size(); ++i) CheckTag(profile.tags[i], bytes, 132 + 12 * i);
    Check(IsHexId(profile.profileId) && IsHexId(profile.computedId), "a profile ID is not 32 hex digits");
    for (const std::string* signature : {&profile.deviceClass, &profile.colourSpace, &profile.pcs})
        Check(IsSignature(*signature), "a header signature is not four printable characters");
}

void CheckViews(const IccProfile& profile) {
    Check(!kelvctl::ShowReport(profile, "fuzz.icc").empty(), "show reports nothing");
    kelvctl::Json json = kelvctl::Json::object();
    kelvctl::WriteProfileJson(json, profile);
    try {
        kelvctl::JsonDocument document(kelvctl::JsonText(json));
    } catch (const kelvctl::JsonError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        kelvfuzz::Fail("show --json writes a document that does not read back");
    }
    const kelvctl::ProfileDifference same = kelvctl::CompareProfiles(profile, profile);
    Check(same.same(), "a profile differs from itself");
    Check(!kelvctl::DiffReport(same).empty(), "diff reports nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    IccProfile profile;
    try {
        profile = kelvctl::ReadIccProfile(bytes, "fuzz.icc");
    } catch (const kelvctl::InputError&) {
        return 0;  // any other exception escapes and is reported as a finding
    }
    CheckProfile(profile, bytes);
    CheckViews(profile);
    return 0;
}
