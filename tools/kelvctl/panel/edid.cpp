#include "tools/kelvctl/panel/edid.h"

#include <cmath>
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

// Ten-bit codes put a primary meant to lie on the line x + y = 1 (Z = 0) up
// to one step past it; real panels' EDIDs have that.
constexpr double kTenBitStep = 1.0 / 1024;

std::string Xy(const kelvapi::colour3::Chromaticity& c) {
    char text[48];
    std::snprintf(text, sizeof(text), "x %.4f y %.4f", c.x, c.y);
    return text;
}

std::string Number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

void CheckChromaticity(const std::string& source, const char* name, kelvapi::colour3::Chromaticity& c,
                       std::vector<std::string>& warnings) {
    const std::string where = std::string("the ") + name + " chromaticity (bytes 25-34) is " + Xy(c);
    if (c.x <= 0 || c.y <= 0) Malformed(source, where + ", which no colour has");
    const double sum = c.x + c.y;
    if (sum <= 1.0) return;
    if (sum > 1.0 + kTenBitStep + 1e-12)
        Malformed(source, where + ": x + y = " + Number("%.4f", sum) + " > 1, which no colour has");
    // On the line exactly: y as 1 - x leaves z = 1 - x - y at 0, not a
    // rounding below it.
    const double x = c.x / sum;
    c = {x, 1.0 - x};
    warnings.push_back(std::string("the ") + name + " primary lies one 10-bit step past x + y = 1; taken as " + Xy(c) +
                       ", on the line");
}

// Twice the signed area of the triangle r, g, b in xy: positive when the
// primaries run counter-clockwise, as every real gamut's do.
double TurnOf(const kelvapi::colour3::Chromaticity& r, const kelvapi::colour3::Chromaticity& g,
              const kelvapi::colour3::Chromaticity& b) {
    return (g.x - r.x) * (b.y - r.y) - (g.y - r.y) * (b.x - r.x);
}

// Some makers' EDIDs list green and blue (or another pair) in each other's
// place; read in that order the panel's colours come out wrong, so the
// primaries are taken by what they are: red the largest x, green the
// largest y of the other two.
void OrderPrimaries(EdidInfo& info, const std::string& source) {
    using kelvapi::colour3::Chromaticity;
    if (TurnOf(info.red, info.green, info.blue) >= 0) return;
    Chromaticity listed[3] = {info.red, info.green, info.blue};
    const char* names[3] = {"red", "green", "blue"};
    int red = 0;
    for (int i = 1; i < 3; ++i)
        if (listed[i].x > listed[red].x) red = i;
    const int a = (red + 1) % 3, b = (red + 2) % 3;
    const int green = listed[a].y >= listed[b].y ? a : b;
    const int blue = 3 - red - green;
    if (TurnOf(listed[red], listed[green], listed[blue]) <= 0)
        Malformed(source, "the primaries (bytes 25-34) run clockwise and no order of them makes a gamut: red " +
                              Xy(listed[0]) + ", green " + Xy(listed[1]) + ", blue " + Xy(listed[2]));
    info.red = listed[red];
    info.green = listed[green];
    info.blue = listed[blue];
    std::string swap;
    const int chosen[3] = {red, green, blue};
    for (int role = 0; role < 3; ++role)
        if (chosen[role] != role)
            swap += std::string(swap.empty() ? "" : ", ") + names[role] + " from the " + names[chosen[role]] + " slot";
    info.warnings.push_back("the primaries run clockwise in the EDID (red " + Xy(listed[0]) + ", green " +
                            Xy(listed[1]) + ", blue " + Xy(listed[2]) + "): taken by their chromaticities, " + swap);
}

std::string Primaries(const EdidInfo& info) {
    return "red " + Xy(info.red) + ", green " + Xy(info.green) + ", blue " + Xy(info.blue);
}

// Ten-bit codes move a point by up to half a step, so primaries on one line
// come out with a small turn of either sign; the smallest real gamut turns
// a hundred times more than this bound.
void CheckCollinear(const EdidInfo& info, const std::string& source) {
    if (std::fabs(TurnOf(info.red, info.green, info.blue)) < 1e-3)
        Malformed(source, "the primaries (bytes 25-34) are collinear: " + Primaries(info));
}

// The white must lie strictly inside the primaries' triangle.
void CheckWhiteInside(const EdidInfo& info, const std::string& source) {
    const std::string primaries = Primaries(info);
    if (TurnOf(info.red, info.green, info.white) <= 0 || TurnOf(info.green, info.blue, info.white) <= 0 ||
        TurnOf(info.blue, info.red, info.white) <= 0)
        Malformed(source, "the white " + Xy(info.white) + " lies outside the triangle of the primaries (" + primaries + ")");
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
    // Dumps often hold the whole EDID twice, or stop after the base block;
    // only the base block is decoded, so neither matters.
    const std::size_t blocksPresent = b.size() / kBlockSize - 1;
    if (blocksPresent > static_cast<std::size_t>(info.extensionBlocks))
        info.warnings.push_back("byte 126 announces " + std::to_string(info.extensionBlocks) +
                                " extension blocks, the file holds " + std::to_string(blocksPresent) +
                                ": the blocks past them are ignored");
    else if (blocksPresent != 0 && blocksPresent < static_cast<std::size_t>(info.extensionBlocks))
        info.warnings.push_back("byte 126 announces " + std::to_string(info.extensionBlocks) +
                                " extension blocks, the file holds " + std::to_string(blocksPresent));
    info.manufacturer = Manufacturer(b);
    info.productCode = static_cast<uint16_t>(b[kProductByte] | (b[kProductByte + 1] << 8));
    info.monitorName = MonitorName(b);
    kelvapi::colour3::Chromaticity* slots[4] = {&info.red, &info.green, &info.blue, &info.white};
    const char* names[4] = {"red", "green", "blue", "white"};
    for (int c = 0; c < 4; ++c) {
        *slots[c] = {Chroma10(b, 2 * c), Chroma10(b, 2 * c + 1)};
        CheckChromaticity(source, names[c], *slots[c], info.warnings);
    }
    CheckCollinear(info, source);
    OrderPrimaries(info, source);
    CheckWhiteInside(info, source);
    if (b[kGammaByte] != kGammaElsewhere) info.gamma = (b[kGammaByte] + 100) / 100.0;
    return info;
}

}  // namespace kelvctl
