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
    // What was taken as displays really send it rather than as the standard
    // says: extra or missing extension blocks, a primary a rounding step past
    // x + y = 1, green and blue listed in each other's place.
    std::vector<std::string> warnings;

    // The monitor name, or "<manufacturer> <product code>".
    std::string DisplayName() const;
};

// Checks the header and the base block's checksum and decodes the fields;
// throws InputError naming the source, the byte and what is wrong (values
// included). Extension blocks are counted, not decoded; a file holding more
// or fewer of them than byte 126 announces is read with a warning.
// Primaries that run clockwise are taken by their chromaticities (red the
// largest x, green the largest y), with a warning naming the swap.
EdidInfo ParseEdid(const std::vector<uint8_t>& bytes, const std::string& source);

}  // namespace kelvctl
