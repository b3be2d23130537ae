// KELVAPI_QCOM: the engine runs as for KELVAPI_WIN (VendorCode 3) and its
// 16-bit ramps are turned into 12-bit linear-light tables; the gamut stage
// then runs with VendorCode 5, which refines the matrix against those ramps.
#include "kelvapi/vendors/qcom_adapter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "kelvapi/api/ramp_sequence.h"
#include "kelvapi/common/records.h"

namespace kelvapi {

namespace {
constexpr std::size_t kQcomTableBytes = kQcomEntries * sizeof(uint16_t);
static_assert(sizeof(RampResultQcom::table[0]) == kQcomTableBytes, "QCOM table size");
}  // namespace

namespace {

constexpr uint16_t kLastDistinctCode = 256;

uint16_t DecodeDirectly(uint16_t value) {
    float t = static_cast<float>(value) / 256.0f;  // exact: 1/256 is a power of two
    t = std::min(t, 1.0f);
    const double x = static_cast<double>(t);
    const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    return static_cast<uint16_t>(static_cast<float>(y) * 4095.0f);
}

// Every code from 256 up decodes as 256 does, so the decode has 257 results:
// worked out once, not with a power per entry on every call.
const std::array<uint16_t, kLastDistinctCode + 1>& DecodeTable() {
    static const std::array<uint16_t, kLastDistinctCode + 1> table = [] {
        std::array<uint16_t, kLastDistinctCode + 1> decoded{};
        for (uint16_t code = 0; code <= kLastDistinctCode; ++code) decoded[code] = DecodeDirectly(code);
        return decoded;
    }();
    return table;
}

}  // namespace

uint16_t QcomDecode(uint16_t value) { return DecodeTable()[std::min(value, kLastDistinctCode)]; }

void QcomConvertEngineRamp(const uint16_t (&engineRamp)[256], uint16_t (&table)[kQcomEntries]) {
    for (int k = 0; k < 256; ++k) table[k] = static_cast<uint16_t>(engineRamp[k] / 255u);
    table[256] = static_cast<uint16_t>(2u * table[255] - table[254]);
    for (int k = 0; k < kQcomEntries; ++k) table[k] = QcomDecode(table[k]);
}

namespace {

// The payload holds only the 3 x 257 entries (1,542 bytes after the header);
// the host's record may end right there, so nothing past it is written.
void WriteQcomTables(unsigned char* payload, const uint16_t (&tables)[3][kQcomEntries]) {
    for (int channel = 0; channel < 3; ++channel)
        std::memcpy(payload + channel * kQcomTableBytes, tables[channel], kQcomTableBytes);
}

class QcomAdapter : public VendorAdapter {
public:
    int32_t EngineVendorCode() const override { return KELVAPI_VENDOR_WIN; }

    // The host's record keeps this value after the call.
    void OnLibrariesLoaded(ColorSettings& settings) const override {
        settings.vendorCodeIn = static_cast<uint8_t>(KELVAPI_VENDOR_WIN);
    }

    void WriteInitialPayload(unsigned char* payload) const override {
        uint16_t tables[3][kQcomEntries];
        for (int k = 0; k < kQcomEntries; ++k) {
            const uint16_t level = QcomDecode(static_cast<uint16_t>(k));
            tables[0][k] = level;
            tables[1][k] = level;
            tables[2][k] = level;
        }
        WriteQcomTables(payload, tables);
    }

    void ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const override {
        uint16_t tables[3][kQcomEntries];
        for (int channel = 0; channel < 3; ++channel) QcomConvertEngineRamp(block.outputRamp[channel], tables[channel]);
        WriteQcomTables(payload, tables);
    }

    // The gamut pass: the profile gets no vendor id, and the matrix is refined
    // against the engine's outputRamp, which stays in the block unchanged.
    void BeforeGamutStage(EngineBlock& block) const override { block.VendorCode = KELVAPI_VENDOR_QCOM_GAMUT; }
};

const QcomAdapter kQcomAdapter;

}  // namespace
}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL KELVAPI_QCOM(int32_t mode, ColorSettings* settings, RampResult* result,
                                                         void* gvData) {
    return kelvapi::RunRampSequence(kelvapi::kQcomAdapter, mode, settings, result, gvData);
}
