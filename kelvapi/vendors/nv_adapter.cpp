// KELVAPI_NV: the payload is the two float tables the engine leaves at the end
// of the block for VendorCode 2, copied bit for bit.
#include "kelvapi/vendors/nv_adapter.h"

#include <cstring>

#include "kelvapi/api/ramp_sequence.h"
#include "kelvapi/common/records.h"

namespace kelvapi {

namespace {

constexpr std::size_t kNvTableBytes = sizeof(EngineBlock::nvTable1);
static_assert(sizeof(EngineBlock::nvTable1) == 1024 * 3 * sizeof(float), "NV table size");
static_assert(offsetof(EngineBlock, nvTable2) == offsetof(EngineBlock, nvTable1) + kNvTableBytes,
              "the two NV tables follow one another");
static_assert(offsetof(RampResultNv, table2) - offsetof(RampResultNv, table1) == kNvTableBytes,
              "the payload keeps the block's layout");

}  // namespace

float NvLinearLevel(int level) {
    return static_cast<float>(static_cast<double>(static_cast<float>(level)) / 1023.0);
}

namespace {

class NvAdapter : public VendorAdapter {
public:
    int32_t EngineVendorCode() const override { return KELVAPI_VENDOR_NV; }

    void WriteInitialPayload(unsigned char* payload) const override {
        float table[1024][3];
        for (int i = 0; i < 1024; ++i) {
            const float level = NvLinearLevel(i);
            table[i][0] = level;
            table[i][1] = level;
            table[i][2] = level;
        }
        std::memcpy(payload, table, kNvTableBytes);
        std::memcpy(payload + kNvTableBytes, table, kNvTableBytes);
    }

    // Bytes, not floats: NaN payloads and out-of-range values arrive as the
    // engine left them.
    void ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const override {
        std::memcpy(payload, block.nvTable1, kNvTableBytes);
        std::memcpy(payload + kNvTableBytes, block.nvTable2, kNvTableBytes);
    }
};

const NvAdapter kNvAdapter;

}  // namespace
}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL KELVAPI_NV(int32_t mode, ColorSettings* settings, RampResult* result,
                                                       void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kNvAdapter, mode, settings, result, gvData);
}
