#include "siblings/ravoprofyle/luminance.h"

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"

namespace ravoprofyle {
namespace {

// Y of an XYZType tag: 'XYZ ', 4 reserved bytes, then X, Y, Z.
bool ReadXyzTagY(const IccProfile& profile, uint32_t signature, double* y) {
    const TagEntry* tag = profile.Find(signature);
    if (tag == nullptr || tag->size < 20) return false;
    const ByteReader reader(profile.bytes.data(), profile.bytes.size());
    uint32_t type = 0;
    int32_t raw = 0;
    if (!reader.U32(tag->offset, &type) || type != FourCC("XYZ ") || !reader.S32(uint64_t{tag->offset} + 12, &raw))
        return false;
    *y = kelvapi::icc::DecodeS15Fixed16(raw);
    return true;
}

}  // namespace

LuminanceRange ReadLuminanceRange(const IccProfile& profile) {
    LuminanceRange range{0.0, kDefaultPeakLuminance};
    double y = 0.0;
    if (ReadXyzTagY(profile, FourCC("lumi"), &y) && y > 0.0) range.peak = y;
    if (ReadXyzTagY(profile, FourCC("bkpt"), &y) && y >= 0.0 && y <= kMaxRelativeBlack) range.minimum = y * range.peak;
    // A minimum near the peak would have the display crush every dark tone.
    if (range.minimum > range.peak / 10.0) range.minimum = range.peak / 10.0;
    return range;
}

}  // namespace ravoprofyle
