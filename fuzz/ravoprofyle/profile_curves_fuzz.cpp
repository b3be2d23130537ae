// Arbitrary bytes as a profile file, for the curve edits' readers: the vcgt
// a curve is composed with and the MHC2 whose matrix is kept. For every
// profile the parser accepts:
// - composing a ramp with its vcgt either refuses with kErrTagUnreadable or
//   gives values in 0..1, and never for a profile without a vcgt;
// - the vcgt table written from them decodes to the same values within half
//   a 16-bit step;
// - the MHC2 with LUTs either refuses or holds N, the LUTs, and the
//   luminance and matrix bytes of the profile's own MHC2 where it had one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "icc/byte_order.h"
#include "icc/vcgt.h"
#include "siblings/ravoprofyle/calibration_tags.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "profile_properties.h"
#include "scratch_file.h"

using namespace ravoprofyle;
using kelvfuzz::Check;

namespace {

Curves SampleRamp() {
    std::vector<uint16_t> raw;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) raw.push_back(static_cast<uint16_t>((i * 257 * (4 - c)) / 4));
    return CurvesFromU16(raw.data(), 256);
}

void CheckVcgtRoundTrip(const Curves& curves) {
    const std::vector<uint8_t> tag = EncodeVcgtTable(curves);
    kelvapi::icc::VcgtCurves decoded;
    Check(kelvapi::icc::DecodeVcgt(tag.data(), tag.size(), &decoded), "the written vcgt does not decode");
    for (int c = 0; c < 3; ++c) {
        Check(decoded.table[c].size() == curves.entries(), "the written vcgt has another entry count");
        for (std::size_t i = 0; i < curves.entries(); ++i)
            Check(std::fabs(decoded.table[c][i] - curves.channel[c][i]) <= 0.5 / 65535.0 + 1e-12,
                  "the written vcgt holds other values");
    }
}

void CheckMhc2(const IccProfile& profile, const Curves& curves) {
    std::vector<uint8_t> tag;
    if (EncodeMhc2WithCurves(profile, curves, &tag) != kOk) {
        Check(profile.Find(FourCC("MHC2")) != nullptr, "an MHC2 without a tag to keep was refused");
        return;
    }
    const ByteReader reader(tag);
    uint32_t entries = 0, matrixOffset = 0;
    Check(reader.U32(8, &entries) && entries == curves.entries(), "the MHC2 does not declare the LUT size");
    Check(tag.size() == 84 + 3 * (8 + 4 * entries), "the MHC2 has another size");
    Check(reader.U32(20, &matrixOffset) && matrixOffset == 36, "the MHC2 matrix is not at 36");
    const TagEntry* old = profile.Find(FourCC("MHC2"));
    if (old == nullptr) return;
    const uint8_t* source = profile.bytes.data() + old->offset;
    uint32_t oldMatrix = 0;
    ByteReader(source, old->size).U32(20, &oldMatrix);
    Check(std::memcmp(tag.data() + 12, source + 12, 8) == 0, "the MHC2 luminances changed");
    Check(std::memcmp(tag.data() + 36, source + oldMatrix, 48) == 0, "the MHC2 matrix changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    IccProfile profile;
    if (ParseProfile(file, &profile) != kOk) return 0;
    Curves curves = SampleRamp();
    const Status composed = ApplyProfileCalibration(profile, &curves);
    if (composed != kOk) {
        Check(composed == kErrTagUnreadable && profile.Find(FourCC("vcgt")) != nullptr,
              "the composition failed without an unreadable vcgt");
        return 0;
    }
    for (const std::vector<double>& channel : curves.channel)
        for (double value : channel) Check(value >= 0.0 && value <= 1.0, "a composed value outside 0..1");
    CheckVcgtRoundTrip(curves);
    CheckMhc2(profile, curves);
    return 0;
}
