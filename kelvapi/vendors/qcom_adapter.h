// KELVAPI_QCOM: three tables of 257 12-bit linear-light entries.
#pragma once

#include <cstdint>

namespace kelvapi {

constexpr int kQcomEntries = 257;

// The 12-bit sRGB decode of a value on a scale where 256 is full scale:
// values above full scale clamp to 4095.
uint16_t QcomDecode(uint16_t value);

// One channel of the engine's 16-bit output ramp turned into a 257-entry
// table: rescaled to the 0..256 scale by integer division, the 257th entry
// extrapolated in 16-bit arithmetic (a falling end wraps and so clamps),
// then decoded.
void QcomConvertEngineRamp(const uint16_t (&engineRamp)[256], uint16_t (&table)[kQcomEntries]);

}  // namespace kelvapi
