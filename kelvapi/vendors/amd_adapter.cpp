// KELVAPI_AMD: the WIN sequence and payload layout, with the sRGB-encoded
// curve as the neutral ramp and VendorCode 1 for the engine.
#include "kelvapi/vendors/amd_adapter.h"

#include <cmath>

#include "kelvapi/api/plain_ramp_adapter.h"
#include "kelvapi/api/ramp_sequence.h"

namespace kelvapi {

uint16_t AmdSrgbLevel(int level) {
    const double x = static_cast<double>(level) / 255.0;
    // The sRGB curve is linear near black and a power law above. Level 1 is already about 0.0039,
    // so within 0..255 only level 0 takes the linear branch.
    const double y = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
    double z = y * 65535.0 + 0.5;
    // Both clamps come before the cast, because converting a double outside the range of uint16_t
    // is undefined. Level 255 reaches about 65535.5 and is held at 65535.
    if (z < 0.0) z = 0.0;
    if (z > 65535.0) z = 65535.0;
    return static_cast<uint16_t>(z);
}

namespace {

class AmdAdapter : public PlainRampAdapter {
public:
    AmdAdapter() : PlainRampAdapter(KELVAPI_VENDOR_AMD, false) {}

    void WriteInitialPayload(unsigned char* payload) const override {
        uint16_t planes[3][256];
        for (int i = 0; i < 256; ++i) {
            const uint16_t level = AmdSrgbLevel(i);
            planes[0][i] = level;
            planes[1][i] = level;
            planes[2][i] = level;
        }
        WriteRamp16Planes(payload, planes);
    }
};

// The one instance serves every call; the class adds no data members, so calls leave nothing
// behind in it here.
const AmdAdapter kAmdAdapter;

}  // namespace
}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL KELVAPI_AMD(int32_t mode, ColorSettings* settings, RampResult* result,
                                                        void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kAmdAdapter, mode, settings, result, gvData);
}
