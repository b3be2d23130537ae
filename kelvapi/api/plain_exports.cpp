// KELVAPI_WIN and KELVAPI_CUI: the engine's own 16-bit ramps as the payload.
#include <cstring>

#include "kelvapi/api/plain_ramp_adapter.h"
#include "kelvapi/common/records.h"

namespace kelvapi {

void WriteRamp16Planes(unsigned char* payload, const uint16_t (&planes)[3][256]) {
    std::memcpy(payload, planes, sizeof(planes));
}

void PlainRampAdapter::WriteInitialPayload(unsigned char* payload) const {
    uint16_t planes[3][256];
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) planes[channel][i] = static_cast<uint16_t>(i * 256);
    WriteRamp16Planes(payload, planes);
}

void PlainRampAdapter::ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const {
    WriteRamp16Planes(payload, block.outputRamp);
}

namespace {
const PlainRampAdapter kWindowsAdapter(KELVAPI_VENDOR_WIN, false);
const PlainRampAdapter kCuiAdapter(KELVAPI_VENDOR_CUI, true);
}  // namespace

}  // namespace kelvapi

extern "C" {

KELVAPI_API int32_t KELVAPI_CALL KELVAPI_WIN(int32_t mode, ColorSettings* settings, RampResult* result, void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kWindowsAdapter, mode, settings, result, gvData);
}

KELVAPI_API int32_t KELVAPI_CALL KELVAPI_CUI(int32_t mode, ColorSettings* settings, RampResult* result, void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kCuiAdapter, mode, settings, result, gvData);
}

}  // extern "C"
