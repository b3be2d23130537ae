// The ICC s15Fixed16Number: a signed 32-bit value in units of 1/65536,
// covering -32768.0 to 32767.99998.
#pragma once

#include <cstdint>

namespace kelvapi::icc {

// Rounds value * 65536 to the nearest integer, halves away from zero.
// Fails, leaving *out alone, for NaN, infinity and anything outside the
// range: a value never wraps.
bool EncodeS15Fixed16(double value, int32_t* out);

double DecodeS15Fixed16(int32_t raw);

}  // namespace kelvapi::icc
