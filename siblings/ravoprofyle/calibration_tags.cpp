#include "siblings/ravoprofyle/calibration_tags.h"

#include <cmath>
#include <utility>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"
#include "icc/vcgt.h"
#include "siblings/ravoprofyle/luminance.h"
#include "siblings/ravoprofyle/tag_encoders.h"

namespace ravoprofyle {
namespace {

constexpr std::size_t kMhc2LuminanceOffset = 12;   // minimum, then peak
constexpr std::size_t kMhc2MatrixOffsetField = 20;

const uint8_t* TagData(const IccProfile& profile, const TagEntry& tag) { return profile.bytes.data() + tag.offset; }

// The luminances and the matrix of a profile's MHC2 tag, as stored.
bool ReadKeptMhc2(const uint8_t* data, std::size_t size, Mhc2Stored* kept) {
    const ByteReader reader(data, size);
    uint32_t type = 0, matrixOffset = 0;
    if (!reader.U32(0, &type) || type != FourCC("MHC2") || !reader.U32(kMhc2MatrixOffsetField, &matrixOffset))
        return false;
    uint32_t value = 0;
    if (!reader.U32(kMhc2LuminanceOffset, &value)) return false;
    kept->minimum = static_cast<int32_t>(value);
    if (!reader.U32(kMhc2LuminanceOffset + 4, &value)) return false;
    kept->peak = static_cast<int32_t>(value);
    for (std::size_t i = 0; i < 12; ++i) {
        if (!reader.U32(matrixOffset + 4 * i, &value)) return false;
        kept->matrix[i] = static_cast<int32_t>(value);
    }
    return true;
}

// Identity matrix and the luminance range addMHC2 would declare.
Status NewMhc2Values(const IccProfile& profile, Mhc2Stored* kept) {
    const LuminanceRange range = ReadLuminanceRange(profile);
    if (!kelvapi::icc::EncodeS15Fixed16(range.minimum, &kept->minimum) ||
        !kelvapi::icc::EncodeS15Fixed16(range.peak, &kept->peak))
        return kErrValueOutOfRange;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) kept->matrix[r * 4 + c] = r == c ? 0x10000 : 0;
    return kOk;
}

// A value in 0..1 as an s15Fixed16Number: it always fits.
int32_t UnitToS15Fixed16(double value) {
    int32_t encoded = 0;
    kelvapi::icc::EncodeS15Fixed16(value, &encoded);
    return encoded;
}

}  // namespace

Curves CurvesFromU16(const uint16_t* data, uint32_t entries) {
    Curves curves;
    for (int c = 0; c < 3; ++c) {
        curves.channel[c].reserve(entries);
        for (uint32_t i = 0; i < entries; ++i) curves.channel[c].push_back(data[c * entries + i] / 65535.0);
    }
    return curves;
}

Status ApplyProfileCalibration(const IccProfile& profile, Curves* curves) {
    const TagEntry* tag = profile.Find(FourCC("vcgt"));
    if (tag == nullptr) return kOk;
    kelvapi::icc::VcgtCurves calibration;
    if (!kelvapi::icc::DecodeVcgt(TagData(profile, *tag), tag->size, &calibration)) return kErrTagUnreadable;
    for (int c = 0; c < 3; ++c)
        for (double& value : curves->channel[c]) value = calibration.Evaluate(c, value);
    return kOk;
}

std::vector<uint8_t> EncodeVcgtTable(const Curves& curves) {
    std::vector<uint8_t> tag;
    ByteWriter writer(&tag);
    writer.Signature("vcgt");
    writer.Zeros(4);
    writer.U32(kelvapi::icc::kVcgtTableType);
    writer.U16(3);
    writer.U16(static_cast<uint16_t>(curves.entries()));
    writer.U16(2);
    for (const std::vector<double>& channel : curves.channel)
        for (double value : channel) writer.U16(static_cast<uint16_t>(std::lround(value * 65535.0)));
    return tag;
}

Status EncodeMhc2WithCurves(const IccProfile& profile, const Curves& curves, std::vector<uint8_t>* out) {
    Mhc2Stored kept{};
    const TagEntry* existing = profile.Find(FourCC("MHC2"));
    if (existing != nullptr) {
        if (!ReadKeptMhc2(TagData(profile, *existing), existing->size, &kept)) return kErrTagUnreadable;
    } else {
        const Status status = NewMhc2Values(profile, &kept);
        if (status != kOk) return status;
    }
    std::vector<int32_t> luts;
    luts.reserve(3 * curves.entries());
    for (const std::vector<double>& channel : curves.channel)
        for (double value : channel) luts.push_back(UnitToS15Fixed16(value));
    *out = WriteMhc2Tag(kept, static_cast<uint32_t>(curves.entries()), luts.data());
    return kOk;
}

}  // namespace ravoprofyle
