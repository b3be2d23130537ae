// KELVAPI_IGCL: the payload is the engine's double-precision ramps for
// VendorCode 4; four progress lines go to standard output.
#include "kelvapi/vendors/igcl_adapter.h"

#include <cstring>

#include "kelvapi/api/ramp_sequence.h"
#include "kelvapi/common/records.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {
constexpr std::size_t kIgclPayloadBytes = sizeof(EngineBlock::igclRamp);
static_assert(sizeof(RampResultIgcl::ramp) == kIgclPayloadBytes, "the payload keeps the block's layout");
}  // namespace

double IgclLinearLevel(int level) { return static_cast<double>(static_cast<float>(level)) / 255.0; }

namespace {

class IgclAdapter : public VendorAdapter {
public:
    int32_t EngineVendorCode() const override { return KELVAPI_VENDOR_IGCL; }

    void WriteInitialPayload(unsigned char* payload) const override {
        double planes[3][256];
        for (int i = 0; i < 256; ++i) {
            const double level = IgclLinearLevel(i);
            planes[0][i] = level;
            planes[1][i] = level;
            planes[2][i] = level;
        }
        std::memcpy(payload, planes, kIgclPayloadBytes);
    }

    // Bytes, not doubles: whatever the engine left arrives unchanged.
    void ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const override {
        std::memcpy(payload, block.igclRamp, kIgclPayloadBytes);
    }

    // Printed before anything can fail, so the host sees the call even when
    // the log cannot be reset.
    void OnEnter(int32_t modeAsReceived) const override {
        platform::PrintOut("[Enter KELVAPI] param=[0x%x]\n", static_cast<unsigned>(modeAsReceived));
    }
    void OnBlockBuilt() const override { platform::PrintOut("Processing w/ Gamma ramp...\n"); }
    void OnEngineSucceeded(int32_t status) const override {
        platform::PrintOut("Gamma Ramp Process return: %x\n", static_cast<unsigned>(status));
    }
    void BeforeGamutStage(EngineBlock& /*block*/) const override {
        platform::PrintOut("Processing w/ Gamut mapping...\n");
    }
};

const IgclAdapter kIgclAdapter;

}  // namespace
}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL KELVAPI_IGCL(int32_t mode, ColorSettings* settings, RampResult* result,
                                                         void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kIgclAdapter, mode, settings, result, gvData);
}
