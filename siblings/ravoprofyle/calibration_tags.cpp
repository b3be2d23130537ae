#include "siblings/ravoprofyle/calibration_tags.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"
#include "icc/vcgt.h"
#include "siblings/ravoprofyle/luminance.h"

namespace ravoprofyle {
namespace {

constexpr std::size_t kMhc2LuminanceOffset = 12;   // minimum, then peak
constexpr std::size_t kMhc2MatrixOffsetField = 20;
constexpr std::size_t kMhc2HeaderSize = 36;        // up to the three LUT offsets
constexpr std::size_t kMhc2MatrixSize = 48;        // 12 s15Fixed16Numbers

const uint8_t* TagData(const IccProfile& profile, const TagEntry& tag) { return profile.bytes.data() + tag.offset; }

// The raw minimum and peak luminance and the 48 matrix bytes of a profile's
// MHC2 tag, as stored.
struct Mhc2Kept {
    uint8_t luminance[8];
    uint8_t matrix[kMhc2MatrixSize];
};

bool ReadKeptMhc2(const uint8_t* data, std::size_t size, Mhc2Kept* kept) {
    const ByteReader reader(data, size);
    uint32_t type = 0, matrixOffset = 0;
    if (!reader.U32(0, &type) || type != FourCC("MHC2") || !reader.U32(kMhc2MatrixOffsetField, &matrixOffset))
        return false;
    if (!reader.Contains(kMhc2LuminanceOffset, sizeof(kept->luminance)) || !reader.Contains(matrixOffset, kMhc2MatrixSize))
        return false;
    std::memcpy(kept->luminance, data + kMhc2LuminanceOffset, sizeof(kept->luminance));
    std::memcpy(kept->matrix, data + matrixOffset, kMhc2MatrixSize);
    return true;
}

// Identity matrix and the luminance range addMHC2 would declare.
Status NewMhc2Values(const IccProfile& profile, Mhc2Kept* kept) {
    const LuminanceRange range = ReadLuminanceRange(profile);
    int32_t minimum = 0, peak = 0;
    if (!kelvapi::icc::EncodeS15Fixed16(range.minimum, &minimum) || !kelvapi::icc::EncodeS15Fixed16(range.peak, &peak))
        return kErrValueOutOfRange;
    std::vector<uint8_t> bytes;
    ByteWriter writer(&bytes);
    writer.S32(minimum);
    writer.S32(peak);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) writer.S32(r == c ? 0x10000 : 0);
    std::memcpy(kept->luminance, bytes.data(), sizeof(kept->luminance));
    std::memcpy(kept->matrix, bytes.data() + sizeof(kept->luminance), kMhc2MatrixSize);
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
    Mhc2Kept kept{};
    const TagEntry* existing = profile.Find(FourCC("MHC2"));
    if (existing != nullptr) {
        if (!ReadKeptMhc2(TagData(profile, *existing), existing->size, &kept)) return kErrTagUnreadable;
    } else {
        const Status status = NewMhc2Values(profile, &kept);
        if (status != kOk) return status;
    }
    const uint32_t entries = static_cast<uint32_t>(curves.entries());
    const uint32_t lutSize = 8 + 4 * entries;
    std::vector<uint8_t> tag;
    tag.reserve(kMhc2HeaderSize + kMhc2MatrixSize + 3 * lutSize);
    ByteWriter writer(&tag);
    writer.Signature("MHC2");
    writer.Zeros(4);
    writer.U32(entries);
    writer.Bytes(kept.luminance, sizeof(kept.luminance));
    writer.U32(kMhc2HeaderSize);
    for (uint32_t lut = 0; lut < 3; ++lut) writer.U32(kMhc2HeaderSize + kMhc2MatrixSize + lut * lutSize);
    writer.Bytes(kept.matrix, kMhc2MatrixSize);
    for (const std::vector<double>& channel : curves.channel) {
        writer.Signature("sf32");
        writer.Zeros(4);
        for (double value : channel) writer.S32(UnitToS15Fixed16(value));
    }
    *out = std::move(tag);
    return kOk;
}

}  // namespace ravoprofyle
