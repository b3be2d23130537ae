// The one call sequence behind every ramp export. Each export is a small
// VendorAdapter: its initial payload, its VendorCode, how it turns the
// engine's result area into its payload, and its few extra trace lines.
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

class VendorAdapter {
public:
    virtual ~VendorAdapter() = default;

    // The code stamped into the block before the engine runs.
    virtual int32_t EngineVendorCode() const = 0;

    // The neutral payload written before the engine runs.
    virtual void WriteInitialPayload(unsigned char* payload) const = 0;

    // The engine's result area turned into the payload (after status 0).
    virtual void ConvertEngineResult(const EngineBlock& block, unsigned char* payload) const = 0;

    // Where "Load library failed with: [0x%x]...\n" goes: standard output,
    // or the log (KELVAPI_CUI).
    virtual bool ReportsLoadFailureInLog() const { return false; }

    // Hooks at the fixed places of the sequence; most adapters need none.
    virtual void OnEnter(int32_t /*modeAsReceived*/) const {}
    virtual void OnLibrariesLoaded(ColorSettings& /*settings*/) const {}
    virtual void OnBlockBuilt() const {}
    virtual void OnEngineSucceeded(int32_t /*status*/) const {}
    virtual void BeforeGamutStage(EngineBlock& /*block*/) const {}
};

// 3 -> 2, 5 -> 7, 6 -> 8; every other value unchanged.
int32_t RemapMode(int32_t mode);

// 0x80 when the settings ask for DCI-P3, else 0.
uint8_t GamutFlagFor(const ColorSettings& settings);

// Runs the whole sequence for one export. Null records give ERR_GENERAL
// before anything else; no exception leaves it.
int32_t RunRampSequence(const VendorAdapter& adapter, int32_t mode, ColorSettings* settings,
                        RampResult* result, void* gvData);

}  // namespace kelvapi
