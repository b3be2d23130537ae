// The three records that cross the library's boundaries (ColorSettings,
// EngineBlock, RampResult with its vendor payloads) and MHC2Matrix. The
// structs themselves live in the public header; this file pins every offset
// the host and the engine rely on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

constexpr std::size_t kRampEntries = 256;
constexpr std::size_t kEngineBlockSize = 35728;
constexpr std::size_t kResultHeaderSize = 104;
constexpr uint32_t kGamutNone = KELVAPI_GAMUT_NONE;
constexpr uint32_t kGamutDciP3 = KELVAPI_GAMUT_DCI_P3;

// ColorSettings
static_assert(offsetof(ColorSettings, engineFlag) == 0, "engineFlag");
static_assert(offsetof(ColorSettings, inputRamp) == 2, "inputRamp red");
static_assert(offsetof(ColorSettings, inputRamp[1]) == 514, "inputRamp green");
static_assert(offsetof(ColorSettings, inputRamp[2]) == 1026, "inputRamp blue");
static_assert(offsetof(ColorSettings, vendorCodeIn) == 1538, "vendorCodeIn");
static_assert(offsetof(ColorSettings, descriptionWord1) == 1552, "descriptionWord1");
static_assert(offsetof(ColorSettings, descriptionWord2) == 1560, "descriptionWord2");
static_assert(offsetof(ColorSettings, panelXYZ) == 1568, "panelXYZ");
static_assert(offsetof(ColorSettings, UIGain) == 1664, "UIGain");
static_assert(offsetof(ColorSettings, engineWord) == 1672, "engineWord");
static_assert(offsetof(ColorSettings, engineValue1) == 1680, "engineValue1");
static_assert(offsetof(ColorSettings, engineValue2) == 1688, "engineValue2");
static_assert(offsetof(ColorSettings, lutDcModeScale) == 1696, "lutDcModeScale");
static_assert(offsetof(ColorSettings, GamutMode) == 1704, "GamutMode");
static_assert(offsetof(ColorSettings, icmPath) == 1712, "icmPath");
static_assert(sizeof(ColorSettings) == 1720, "ColorSettings size");

// EngineBlock
static_assert(offsetof(EngineBlock, Interval) == 8, "Interval");
static_assert(offsetof(EngineBlock, panelXYZ) == 16, "panelXYZ");
static_assert(offsetof(EngineBlock, adjustedXYZ) == 112, "adjustedXYZ");
static_assert(offsetof(EngineBlock, adjustedXYZValid) == 208, "adjustedXYZValid");
static_assert(offsetof(EngineBlock, inputRamp) == 212, "inputRamp red");
static_assert(offsetof(EngineBlock, inputRamp[1]) == 724, "inputRamp green");
static_assert(offsetof(EngineBlock, inputRamp[2]) == 1236, "inputRamp blue");
static_assert(offsetof(EngineBlock, outputRamp) == 1748, "outputRamp red");
static_assert(offsetof(EngineBlock, outputRamp[1]) == 2260, "outputRamp green");
static_assert(offsetof(EngineBlock, outputRamp[2]) == 2772, "outputRamp blue");
static_assert(offsetof(EngineBlock, reserved1) == 3284, "gap before the IGCL ramps");
static_assert(offsetof(EngineBlock, igclRamp) == 3288, "IGCL red");
static_assert(offsetof(EngineBlock, igclRamp[1]) == 5336, "IGCL green");
static_assert(offsetof(EngineBlock, igclRamp[2]) == 7384, "IGCL blue");
static_assert(offsetof(EngineBlock, reserved2) == 9432, "gap after the IGCL ramps");
static_assert(offsetof(EngineBlock, RDLevels) == 9552, "RDLevels");
static_assert(offsetof(EngineBlock, index) == 9560, "index");
static_assert(offsetof(EngineBlock, outputRampValid) == 9568, "outputRampValid");
static_assert(offsetof(EngineBlock, factoryRamp) == 9572, "factoryRamp red");
static_assert(offsetof(EngineBlock, factoryRamp[1]) == 10084, "factoryRamp green");
static_assert(offsetof(EngineBlock, factoryRamp[2]) == 10596, "factoryRamp blue");
static_assert(offsetof(EngineBlock, reserved3) == 11108, "gap after factoryRamp");
static_assert(offsetof(EngineBlock, engineWord) == 11116, "engineWord");
static_assert(offsetof(EngineBlock, engineValue1) == 11120, "engineValue1");
static_assert(offsetof(EngineBlock, engineValue2) == 11128, "engineValue2");
static_assert(offsetof(EngineBlock, engineFlag) == 11136, "engineFlag");
static_assert(offsetof(EngineBlock, VendorCode) == 11140, "VendorCode");
static_assert(offsetof(EngineBlock, lutDcModeScale) == 11144, "lutDcModeScale");
static_assert(offsetof(EngineBlock, nvTable1) == 11152, "NV first table");
static_assert(offsetof(EngineBlock, nvTable2) == 23440, "NV second table");
static_assert(sizeof(EngineBlock) == kEngineBlockSize, "EngineBlock size");

// RampResult and its payloads
static_assert(offsetof(RampResult, adjustedXYZValid) == 0, "header adjustedXYZValid");
static_assert(offsetof(RampResult, outputRampValid) == 1, "header outputRampValid");
static_assert(offsetof(RampResult, adjustedXYZ) == 8, "header adjustedXYZ");
static_assert(sizeof(RampResult) == kResultHeaderSize, "header size");
static_assert(offsetof(RampResultU16, ramp) == 104, "16-bit red");
static_assert(offsetof(RampResultU16, ramp[1]) == 616, "16-bit green");
static_assert(offsetof(RampResultU16, ramp[2]) == 1128, "16-bit blue");
static_assert(sizeof(RampResultU16) == 1640, "16-bit record size");
static_assert(offsetof(RampResultNv, table1) == 104, "NV first table");
static_assert(offsetof(RampResultNv, table2) == 12392, "NV second table");
static_assert(sizeof(RampResultNv) == 24680, "NV record size");
static_assert(offsetof(RampResultIgcl, ramp) == 104, "IGCL red");
static_assert(offsetof(RampResultIgcl, ramp[1]) == 2152, "IGCL green");
static_assert(offsetof(RampResultIgcl, ramp[2]) == 4200, "IGCL blue");
static_assert(sizeof(RampResultIgcl) == 6248, "IGCL record size");
static_assert(offsetof(RampResultQcom, table) == 104, "QCOM red");
static_assert(offsetof(RampResultQcom, table[1]) == 618, "QCOM green");
static_assert(offsetof(RampResultQcom, table[2]) == 1132, "QCOM blue");
static_assert(offsetof(RampResultQcom, table) + sizeof(RampResultQcom::table) == 1646, "QCOM payload end");

// MHC2Matrix: element (r, c) at byte 16 r + 4 c.
static_assert(offsetof(MHC2Matrix, m[1]) == 16, "MHC2Matrix row 1");
static_assert(offsetof(MHC2Matrix, m[2]) == 32, "MHC2Matrix row 2");
static_assert(sizeof(MHC2Matrix) == 48, "MHC2Matrix size");

// The payload of a host's result record starts right after the header.
inline unsigned char* PayloadOf(RampResult* result) {
    return reinterpret_cast<unsigned char*>(result) + kResultHeaderSize;
}

}  // namespace kelvapi
