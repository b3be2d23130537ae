// A small EDID writer for test fixtures: a base block with the given
// chromaticities, gamma byte and names, a correct checksum, and optional
// extension blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvctl::test {

struct EdidFixture {
    double red[2], green[2], blue[2], white[2];  // x, y
    uint8_t gammaByte = 120;                     // gamma 2.2
    std::string monitorName;                     // empty: no name descriptor
    std::string manufacturer = "KLV";
    uint16_t productCode = 0x1234;
    int extensionBlocks = 0;
};

// The 10-bit code of a chromaticity, as a display maker would round it.
int Chroma10(double value);

std::vector<uint8_t> WriteEdid(const EdidFixture& fixture);

// Makes byte 127 of the block at blockStart the block's checksum.
void FixChecksum(std::vector<uint8_t>& bytes, std::size_t blockStart = 0);

}  // namespace kelvctl::test
