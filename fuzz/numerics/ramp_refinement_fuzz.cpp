// Any coefficients and any ramps: the refinement either rewrites the 3x3 part
// or refuses with logic_error, and never reads outside the 768 entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kelvapi.h"
#include "kelvapi/numerics/ramp_refinement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MHC2Matrix record{};
    const std::size_t recordBytes = sizeof(record);
    const std::size_t rampBytes = 768 * sizeof(uint16_t);
    if (size < recordBytes) return 0;
    std::memcpy(&record, data, recordBytes);
    // The ramps live in a buffer of exactly their size, so any read beyond
    // them is caught by AddressSanitizer.
    std::vector<uint16_t> ramps(768, 0);
    std::memcpy(ramps.data(), data + recordBytes, std::min(size - recordBytes, rampBytes));
    const MHC2Matrix before = record;
    try {
        kelvapi::RefineCscMatrixWithRamp(&record, 5, ramps.data());
    } catch (const std::logic_error&) {
        if (std::memcmp(&before, &record, sizeof(record)) != 0) std::abort();  // a refusal writes nothing
    }
    for (int row = 0; row < 3; ++row)
        if (std::memcmp(&before.m[row][3], &record.m[row][3], sizeof(float)) != 0) std::abort();
    return 0;
}
