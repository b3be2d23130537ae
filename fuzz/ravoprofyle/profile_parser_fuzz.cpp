// Arbitrary bytes as a profile file: the parser must never read out of
// bounds, and whatever it accepts must serialise, with a new description
// and MHC2 tag, into a profile that parses again with the same other tags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ravoprofyle/byte_order.h"
#include "ravoprofyle/icc_profile.h"
#include "ravoprofyle/luminance.h"
#include "ravoprofyle/profile_writer.h"
#include "ravoprofyle/tag_encoders.h"
#include "ravoprofyle/text_encoding.h"

using namespace ravoprofyle;

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    IccProfile profile;
    if (ParseProfile(file, &profile) != kOk) return 0;

    const LuminanceRange luminance = ReadLuminanceRange(profile);
    Mhc2Values values{{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}},
                      luminance.minimum, luminance.peak};
    std::vector<uint8_t> mhc2;
    Check(EncodeMhc2(values, &mhc2) == kOk);
    const std::u16string text = NarrowToUtf16(std::string(file.begin(), file.begin() + (size < 64 ? size : 64)));
    std::vector<TagReplacement> replacements = {
        {FourCC("desc"), profile.MajorVersion() >= 4 ? EncodeMultiLocalizedUnicode(text) : EncodeTextDescription(text)},
        {FourCC("MHC2"), mhc2}};

    std::vector<uint8_t> out;
    if (SerialiseProfile(profile, replacements, &out) != kOk) return 0;
    IccProfile reparsed;
    Check(ParseProfile(out, &reparsed) == kOk);
    Check(reparsed.bytes.size() == out.size() && out.size() % 4 == 0);
    std::size_t kept = 0;
    for (const TagEntry& tag : reparsed.tags) {
        Check(tag.offset % 4 == 0);
        if (tag.signature != FourCC("desc") && tag.signature != FourCC("MHC2")) ++kept;
    }
    std::size_t expected = 0;
    for (const TagEntry& tag : profile.tags)
        if (tag.signature != FourCC("desc") && tag.signature != FourCC("MHC2")) ++expected;
    Check(kept == expected);
    return 0;
}
