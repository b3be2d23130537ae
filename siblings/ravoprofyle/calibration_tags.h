// The curves a display's calibration lives in, as two tags: the vcgt table
// that calibration loaders put into the gamma ramp, and the per-channel LUTs
// of the MHC2 tag that the advanced-colour pipeline applies. Both are built
// from the same curves, optionally after the profile's own vcgt.
#pragma once

#include <cstdint>
#include <vector>

#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

constexpr uint32_t kMinCurveEntries = 2;
constexpr uint32_t kMaxCurveEntries = 4096;  // the most an MHC2 LUT may hold

// Three channels (red, green, blue) of the same number of values in 0..1.
struct Curves {
    std::vector<double> channel[3];
    std::size_t entries() const { return channel[0].size(); }
};

// `data` holds 3 x `entries` 16-bit values, channel after channel.
Curves CurvesFromU16(const uint16_t* data, uint32_t entries);

// Each value v becomes cal(v), cal being the profile's vcgt; unchanged when
// the profile has none. kErrTagUnreadable when its vcgt cannot be decoded.
Status ApplyProfileCalibration(const IccProfile& profile, Curves* curves);

// The vcgt table form: 3 channels of entries() 16-bit values.
std::vector<uint8_t> EncodeVcgtTable(const Curves& curves);

// An MHC2 tag whose LUTs are `curves`. The matrix and both luminances are
// copied bit for bit from the profile's MHC2 tag; without one, the matrix is
// the identity and the luminances are read as addMHC2 reads them.
// kErrTagUnreadable when the profile's MHC2 tag is too short for them.
Status EncodeMhc2WithCurves(const IccProfile& profile, const Curves& curves, std::vector<uint8_t>* out);

}  // namespace ravoprofyle
