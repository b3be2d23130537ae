// The plain 16-bit payload: three planes of 256 u16, filled with the linear
// ramp i * 256 before the engine runs and with the engine's outputRamp after.
// KELVAPI_WIN and KELVAPI_CUI use it as it is; other 16-bit formats derive.
#pragma once

#include "kelvapi/api/ramp_sequence.h"

namespace kelvapi {

class PlainRampAdapter : public VendorAdapter {
public:
    PlainRampAdapter(int32_t vendorCode, bool loadFailureInLog)
        : vendorCode_(vendorCode), loadFailureInLog_(loadFailureInLog) {}

    int32_t EngineVendorCode() const override { return vendorCode_; }
    bool ReportsLoadFailureInLog() const override { return loadFailureInLog_; }
    void WriteInitialPayload(unsigned char* payload) const override;
    void ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const override;

private:
    int32_t vendorCode_;
    bool loadFailureInLog_;
};

// Writes the three 256-entry planes of a 16-bit payload.
void WriteRamp16Planes(unsigned char* payload, const uint16_t (&planes)[3][256]);

}  // namespace kelvapi
