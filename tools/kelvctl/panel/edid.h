// The base block of a display's EDID: its colour characteristics (the
// 10-bit chromaticities of red, green, blue and white, and the gamma byte)
// and the names that tell one display from another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colorimetry/colour3.h"

namespace kelvctl {

struct EdidInfo {
    std::string manufacturer;  // the three-letter PNP ID, e.g. "DEL"
    uint16_t productCode = 0;
    std::string monitorName;  // the 0xFC display descriptor; empty without one
    kelvapi::colour3::Chromaticity red, green, blue, white;
    std::optional<double> gamma;  // empty when byte 23 is 0xFF (given in an extension)
    int extensionBlocks = 0;

    // The monitor name, or "<manufacturer> <product code>".
    std::string DisplayName() const;
};

// Checks the header, the base block's checksum and the extension count,
// and decodes the fields; throws InputError naming the source, the byte
// and what is wrong. Extension blocks are counted, not decoded.
EdidInfo ParseEdid(const std::vector<uint8_t>& bytes, const std::string& source);

}  // namespace kelvctl
