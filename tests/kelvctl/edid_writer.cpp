#include "edid_writer.h"

#include <cmath>

namespace kelvctl::test {

int Chroma10(double value) { return static_cast<int>(std::lround(value * 1024.0)) & 0x3FF; }

void FixChecksum(std::vector<uint8_t>& bytes, std::size_t blockStart) {
    unsigned sum = 0;
    for (std::size_t i = blockStart; i < blockStart + 127; ++i) sum += bytes[i];
    bytes[blockStart + 127] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

std::vector<uint8_t> WriteEdid(const EdidFixture& f) {
    std::vector<uint8_t> b(128 * static_cast<std::size_t>(1 + f.extensionBlocks), 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) b[i] = header[i];
    const int packed = ((f.manufacturer[0] - 'A' + 1) << 10) | ((f.manufacturer[1] - 'A' + 1) << 5) | (f.manufacturer[2] - 'A' + 1);
    b[8] = static_cast<uint8_t>(packed >> 8);
    b[9] = static_cast<uint8_t>(packed & 0xFF);
    b[10] = static_cast<uint8_t>(f.productCode & 0xFF);
    b[11] = static_cast<uint8_t>(f.productCode >> 8);
    b[18] = 1;  // EDID 1.4
    b[19] = 4;
    b[23] = f.gammaByte;
    const double* values[8] = {&f.red[0], &f.red[1], &f.green[0], &f.green[1], &f.blue[0], &f.blue[1], &f.white[0], &f.white[1]};
    for (int i = 0; i < 8; ++i) {
        const int code = Chroma10(*values[i]);
        b[27 + i] = static_cast<uint8_t>(code >> 2);
        b[25 + i / 4] = static_cast<uint8_t>(b[25 + i / 4] | ((code & 0x3) << (6 - 2 * (i % 4))));
    }
    // Descriptor 2 (bytes 72-89): the monitor name, ended by 0x0A and padded with spaces.
    if (!f.monitorName.empty()) {
        b[72 + 3] = 0xFC;
        for (std::size_t i = 0; i < 13; ++i)
            b[72 + 5 + i] = i < f.monitorName.size() ? static_cast<uint8_t>(f.monitorName[i]) : (i == f.monitorName.size() ? 0x0A : 0x20);
    }
    b[126] = static_cast<uint8_t>(f.extensionBlocks);
    FixChecksum(b);
    for (int e = 0; e < f.extensionBlocks; ++e) {
        const std::size_t at = 128 * static_cast<std::size_t>(1 + e);
        b[at] = 0x02;  // a CTA-861 block with no data
        b[at + 1] = 0x03;
        b[at + 2] = 0x04;
        FixChecksum(b, at);
    }
    return b;
}

}  // namespace kelvctl::test
