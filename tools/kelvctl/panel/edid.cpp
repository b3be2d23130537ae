#include "tools/kelvctl/panel/edid.h"

#include <cstdio>

#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {
constexpr std::size_t kBlockSize = 128;
constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kManufacturerByte = 8, kProductByte = 10, kGammaByte = 23;
constexpr std::size_t kChromaLowBits = 25, kChromaHighBits = 27;
constexpr std::size_t kDescriptorsByte = 54, kDescriptorSize = 18, kDescriptorCount = 4;
constexpr std::size_t kExtensionCountByte = 126;
constexpr uint8_t kGammaElsewhere = 0xFF;
constexpr uint8_t kMonitorNameTag = 0xFC;

[[noreturn]] void Malformed(const std::string& source, const std::string& what) {
    throw InputError(source + ": not a usable EDID: " + what);
}

// Chromaticity number i (0 red x, 1 red y, ... 7 white y): eight high bits
// in bytes 27-34, the two low bits packed into bytes 25 and 26.
double Chroma10(const std::vector<uint8_t>& b, int i) {
    const uint8_t lowByte = b[kChromaLowBits + static_cast<std::size_t>(i / 4)];
    const int shift = 6 - 2 * (i % 4);
    const int value = (b[kChromaHighBits + static_cast<std::size_t>(i)] << 2) | ((lowByte >> shift) & 0x3);
    return value / 1024.0;
}

std::string Manufacturer(const std::vector<uint8_t>& b) {
    const int packed = (b[kManufacturerByte] << 8) | b[kManufacturerByte + 1];
    std::string id;
    for (int shift : {10, 5, 0}) {
        const int letter = (packed >> shift) & 0x1F;
        id += (letter >= 1 && letter <= 26) ? static_cast<char>('A' + letter - 1) : '?';
    }
    return id;
}

std::string MonitorName(const std::vector<uint8_t>& b) {
    for (std::size_t d = 0; d < kDescriptorCount; ++d) {
        const std::size_t at = kDescriptorsByte + d * kDescriptorSize;
        if (b[at] != 0 || b[at + 1] != 0 || b[at + 3] != kMonitorNameTag) continue;
        std::string name;
        for (std::size_t i = at + 5; i < at + kDescriptorSize && b[i] != 0x0A; ++i)
            if (b[i] >= 0x20 && b[i] < 0x7F) name += static_cast<char>(b[i]);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        return name;
    }
    return std::string();
}

void CheckChromaticity(const std::string& source, const char* name, const kelvapi::colour3::Chromaticity& c) {
    if (c.x <= 0 || c.y <= 0 || c.x + c.y > 1.0) {
        char text[160];
        std::snprintf(text, sizeof(text), "the %s chromaticity (bytes 25-34) is x %.4f y %.4f, which no colour has", name,
                      c.x, c.y);
        Malformed(source, text);
    }
}
}  // namespace

std::string EdidInfo::DisplayName() const {
    if (!monitorName.empty()) return monitorName;
    char code[16];
    std::snprintf(code, sizeof(code), "%04X", productCode);
    return manufacturer + " " + code;
}

EdidInfo ParseEdid(const std::vector<uint8_t>& b, const std::string& source) {
    if (b.size() < kBlockSize)
        Malformed(source, "the file holds " + std::to_string(b.size()) + " bytes, a base block needs 128");
    if (b.size() % kBlockSize != 0)
        Malformed(source, "the file holds " + std::to_string(b.size()) + " bytes, not a whole number of 128-byte blocks");
    for (std::size_t i = 0; i < sizeof(kHeader); ++i)
        if (b[i] != kHeader[i]) Malformed(source, "bytes 0-7 are not the EDID header 00 FF FF FF FF FF FF 00");
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlockSize; ++i) sum += b[i];
    if (sum % 256 != 0)
        Malformed(source, "the checksum (byte 127) does not make the base block sum to 0 mod 256 (the block is damaged)");

    EdidInfo info;
    info.extensionBlocks = b[kExtensionCountByte];
    const std::size_t blocksPresent = b.size() / kBlockSize - 1;
    if (blocksPresent != 0 && blocksPresent != static_cast<std::size_t>(info.extensionBlocks))
        Malformed(source, "byte 126 announces " + std::to_string(info.extensionBlocks) + " extension blocks, the file holds " +
                              std::to_string(blocksPresent));
    info.manufacturer = Manufacturer(b);
    info.productCode = static_cast<uint16_t>(b[kProductByte] | (b[kProductByte + 1] << 8));
    info.monitorName = MonitorName(b);
    kelvapi::colour3::Chromaticity* slots[4] = {&info.red, &info.green, &info.blue, &info.white};
    const char* names[4] = {"red", "green", "blue", "white"};
    for (int c = 0; c < 4; ++c) {
        *slots[c] = {Chroma10(b, 2 * c), Chroma10(b, 2 * c + 1)};
        CheckChromaticity(source, names[c], *slots[c]);
    }
    if (b[kGammaByte] != kGammaElsewhere) info.gamma = (b[kGammaByte] + 100) / 100.0;
    return info;
}

}  // namespace kelvctl
