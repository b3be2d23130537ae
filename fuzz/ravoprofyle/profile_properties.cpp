#include "profile_properties.h"

#include <algorithm>

#include "icc/md5.h"
#include "scratch_file.h"

using namespace ravoprofyle;

namespace kelvfuzz {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::vector<uint8_t> TagData(const IccProfile& profile, const TagEntry& tag) {
    return std::vector<uint8_t>(profile.bytes.begin() + tag.offset, profile.bytes.begin() + tag.offset + tag.size);
}

// `original`: the header of the profile before the rewrite.
void CheckProfileId(const uint8_t* original, const std::vector<uint8_t>& out) {
    const auto zero = [](const uint8_t* header) {
        return std::all_of(header + 84, header + 100, [](uint8_t b) { return b == 0; });
    };
    if (zero(original)) {
        Check(zero(out.data()), "a profile without an ID got one");
        return;
    }
    std::vector<uint8_t> hashed = out;
    std::fill(hashed.begin() + 44, hashed.begin() + 48, 0);
    std::fill(hashed.begin() + 64, hashed.begin() + 68, 0);
    std::fill(hashed.begin() + 84, hashed.begin() + 100, 0);
    const kelvapi::icc::Md5Digest id = kelvapi::icc::ComputeMd5(hashed.data(), hashed.size());
    Check(std::equal(id.begin(), id.end(), out.begin() + 84), "the profile ID is not the MD5 of the new profile");
}

}  // namespace

void CheckTagsInBounds(const uint8_t* file, std::size_t size, const IccProfile& profile) {
    const uint32_t declared = BigEndian32(file);
    Check(declared <= size && profile.bytes.size() == declared, "the profile is not cut to its declared size");
    const uint32_t count = BigEndian32(file + 128);
    Check(profile.tags.size() + profile.droppedTags.size() == count,
          "the kept and dropped tags do not hold the declared count");
    const uint64_t tableEnd = 132 + uint64_t{count} * 12;
    // The file's table in order: each entry is the next kept one when its
    // data lies inside the profile, the next dropped one when it runs past.
    std::size_t kept = 0;
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* entry = file + 132 + i * 12;
        const uint32_t offset = BigEndian32(entry + 4);
        const uint32_t length = BigEndian32(entry + 8);
        Check(offset >= tableEnd, "a tag over the header or the table was accepted");
        const bool inside = uint64_t{offset} + length <= declared;
        const std::vector<TagEntry>& list = inside ? profile.tags : profile.droppedTags;
        std::size_t& next = inside ? kept : dropped;
        Check(next < list.size(), "a tag entry is missing from its list");
        const TagEntry& tag = list[next++];
        Check(tag.signature == BigEndian32(entry) && tag.offset == offset && tag.size == length,
              "a tag entry differs from the file's table");
    }
}

bool IsReplaced(uint32_t signature, const std::vector<TagReplacement>& replacements) {
    for (const TagReplacement& r : replacements)
        if (r.signature == signature) return true;
    return false;
}

void CheckRewrite(const IccProfile& before, const std::vector<TagReplacement>& replacements,
                  const std::vector<uint8_t>& out) {
    Check(out.size() >= 132 && BigEndian32(out.data()) == out.size(), "the size field is not the length");
    Check(out.size() % 4 == 0, "the length is not a multiple of four");
    IccProfile after;
    Check(ParseProfile(out, &after) == kOk, "the written profile does not parse");
    CheckTagsInBounds(out.data(), out.size(), after);
    Check(std::equal(before.bytes.begin() + 4, before.bytes.begin() + 84, out.begin() + 4) &&
              std::equal(before.bytes.begin() + 100, before.bytes.begin() + 128, out.begin() + 100),
          "the header changed beyond size and profile ID");
    CheckProfileId(before.bytes.data(), out);

    // Walk both tables together: kept entries match one for one; a replaced
    // signature appears once, where its first entry was (or at the end).
    std::vector<uint32_t> placed;
    std::size_t at = 0;
    const auto expectReplacement = [&](uint32_t signature) {
        Check(at < after.tags.size() && after.tags[at].signature == signature, "a replaced tag is not in its place");
        for (const TagReplacement& r : replacements)
            if (r.signature == signature)
                Check(TagData(after, after.tags[at]) == r.data, "a replaced tag does not hold the new data");
        Check(after.tags[at].offset % 4 == 0, "a new tag is not aligned");
        placed.push_back(signature);
        ++at;
    };
    for (const TagEntry& tag : before.tags) {
        if (IsReplaced(tag.signature, replacements)) {
            if (std::find(placed.begin(), placed.end(), tag.signature) == placed.end()) expectReplacement(tag.signature);
            continue;
        }
        Check(at < after.tags.size() && after.tags[at].signature == tag.signature, "a kept tag moved or went missing");
        Check(after.tags[at].size == tag.size && TagData(after, after.tags[at]) == TagData(before, tag),
              "a kept tag's data changed");
        Check(after.tags[at].offset % 4 == 0, "a copied tag is not aligned");
        ++at;
    }
    for (const TagReplacement& r : replacements)
        if (std::find(placed.begin(), placed.end(), r.signature) == placed.end()) expectReplacement(r.signature);
    Check(at == after.tags.size(), "the written table holds extra entries");
}

}  // namespace kelvfuzz
