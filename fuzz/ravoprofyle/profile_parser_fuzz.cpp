// Arbitrary bytes as a profile file. The parser never reads out of bounds,
// and for every file it accepts:
// - every tag lies after the tag table, inside the declared size and the file;
// - the profile serialises, with a new description and MHC2 tag, into bytes
//   whose size field is their length and which parse again;
// - the reparsed table holds the other tags in their order, byte for byte,
//   the replaced tags once each, at the place of their first entry, with the
//   given data; the header is unchanged but for size and profile ID.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "icc/byte_order.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/luminance.h"
#include "siblings/ravoprofyle/profile_writer.h"
#include "siblings/ravoprofyle/tag_encoders.h"
#include "siblings/ravoprofyle/text_encoding.h"
#include "profile_properties.h"
#include "scratch_file.h"

using namespace ravoprofyle;
using kelvfuzz::Check;
using kelvfuzz::IsReplaced;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    IccProfile profile;
    if (ParseProfile(file, &profile) != kOk) return 0;
    kelvfuzz::CheckTagsInBounds(data, size, profile);

    const LuminanceRange luminance = ReadLuminanceRange(profile);
    Check(luminance.peak > 0 && luminance.minimum >= 0 && luminance.minimum < luminance.peak,
          "the luminance range is not 0 <= minimum < peak");
    Mhc2Values values{{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}},
                      luminance.minimum, luminance.peak};
    std::vector<uint8_t> mhc2;
    Check(EncodeMhc2(values, &mhc2) == kOk, "the identity MHC2 tag cannot be encoded");
    const std::u16string text = NarrowToUtf16(std::string(file.begin(), file.begin() + std::min<std::size_t>(size, 64)));
    const std::vector<TagReplacement> replacements = {
        {FourCC("desc"), profile.MajorVersion() >= 4 ? EncodeMultiLocalizedUnicode(text) : EncodeTextDescription(text)},
        {FourCC("MHC2"), mhc2}};

    std::vector<uint8_t> out;
    const Status written = SerialiseProfile(profile, replacements, &out);
    Check(written == kOk, "a parsed profile cannot be serialised");
    kelvfuzz::CheckRewrite(profile, replacements, out);
    return 0;
}
