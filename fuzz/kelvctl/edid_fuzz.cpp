// Arbitrary bytes as a display's EDID. The decoder refuses bad input only
// with InputError. An accepted EDID is whole 128-byte blocks whose base block
// sums to 0; its chromaticities are 10-bit fractions of a real colour
// (x, y > 0, x + y <= 1), its gamma (when given) is 1.00 to 3.55, its names
// are printable; written again by the tests' EDID writer it decodes to the
// same fields, bit for bit. The panel kelvctl makes of it, when it makes
// one, has finite XYZ with no negative component and Y > 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kelvctl/panel/edid.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "scratch_file.h"
#include "tests/kelvctl/edid_writer.h"

using kelvctl::EdidInfo;
using kelvfuzz::Check;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsTenBitFraction(double value) {
    const double scaled = value * 1024.0;
    return scaled >= 0 && scaled <= 1023 && scaled == std::floor(scaled);
}

// A primary one 10-bit step past x + y = 1 is moved onto the line, off the
// 10-bit grid, and the decoder says so.
bool MovedOntoTheLine(const EdidInfo& info) {
    for (const std::string& warning : info.warnings)
        if (warning.find("past x + y = 1") != std::string::npos) return true;
    return false;
}

void CheckChromaticity(const kelvapi::colour3::Chromaticity& c, bool movedOntoTheLine) {
    Check(movedOntoTheLine || (IsTenBitFraction(c.x) && IsTenBitFraction(c.y)), "a chromaticity is not a 10-bit fraction");
    Check(c.x > 0 && c.y > 0 && c.x + c.y <= 1.0, "a chromaticity is no colour");
}

bool Printable(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

void CheckRanges(const EdidInfo& info, std::size_t size) {
    Check(size >= 128 && size % 128 == 0, "accepted bytes are not whole blocks");
    const std::size_t present = size / 128 - 1;
    Check(present == 0 || present == static_cast<std::size_t>(info.extensionBlocks) || !info.warnings.empty(),
          "blocks other than the ones announced are read without a warning");
    Check(info.extensionBlocks >= 0 && info.extensionBlocks <= 255, "the extension count is not a byte");
    for (const auto* c : {&info.red, &info.green, &info.blue, &info.white}) CheckChromaticity(*c, MovedOntoTheLine(info));
    if (info.gamma) Check(*info.gamma >= 1.0 && *info.gamma <= 3.55, "the gamma is out of range");
    Check(info.manufacturer.size() == 3, "the manufacturer ID is not three letters");
    for (char c : info.manufacturer) Check((c >= 'A' && c <= 'Z') || c == '?', "the manufacturer ID has another character");
    Check(info.monitorName.size() <= 13 && Printable(info.monitorName), "the monitor name is not printable text");
    Check(info.monitorName.empty() || info.monitorName.back() != ' ', "the monitor name ends in a space");
    Check(!info.DisplayName().empty(), "the display has no name");
}

// The fields as the tests' writer takes them. The writer cannot store a
// letter outside A to Z, so such a manufacturer ID is written as another.
kelvctl::test::EdidFixture FixtureOf(const EdidInfo& info) {
    kelvctl::test::EdidFixture fixture{};
    const kelvapi::colour3::Chromaticity* from[4] = {&info.red, &info.green, &info.blue, &info.white};
    double* to[4] = {fixture.red, fixture.green, fixture.blue, fixture.white};
    for (int c = 0; c < 4; ++c) {
        to[c][0] = from[c]->x;
        to[c][1] = from[c]->y;
    }
    fixture.gammaByte = info.gamma ? static_cast<uint8_t>(std::lround(*info.gamma * 100.0 - 100.0)) : 0xFF;
    fixture.monitorName = info.monitorName;
    fixture.manufacturer = info.manufacturer.find('?') == std::string::npos ? info.manufacturer : "KLV";
    fixture.productCode = info.productCode;
    fixture.extensionBlocks = info.extensionBlocks;
    return fixture;
}

void CheckRewrite(const EdidInfo& info) {
    const kelvctl::test::EdidFixture fixture = FixtureOf(info);
    EdidInfo again;
    try {
        again = kelvctl::ParseEdid(kelvctl::test::WriteEdid(fixture), "rewritten.bin");
    } catch (const kelvctl::InputError&) {
        kelvfuzz::Fail("the decoder refuses the same fields written again");
    }
    const kelvapi::colour3::Chromaticity* a[4] = {&info.red, &info.green, &info.blue, &info.white};
    const kelvapi::colour3::Chromaticity* b[4] = {&again.red, &again.green, &again.blue, &again.white};
    // A primary moved onto the line is written again to the nearest codes.
    const double tolerance = MovedOntoTheLine(info) ? 1.5 / 1024 : 0.0;
    for (int c = 0; c < 4; ++c)
        Check(tolerance > 0 ? std::fabs(a[c]->x - b[c]->x) <= tolerance && std::fabs(a[c]->y - b[c]->y) <= tolerance
                            : SameBits(a[c]->x, b[c]->x) && SameBits(a[c]->y, b[c]->y),
              "a chromaticity changes when written again");
    Check(info.gamma.has_value() == again.gamma.has_value() && (!info.gamma || SameBits(*info.gamma, *again.gamma)),
          "the gamma changes when written again");
    Check(again.monitorName == info.monitorName, "the monitor name changes when written again");
    Check(again.productCode == info.productCode, "the product code changes when written again");
    Check(again.manufacturer == fixture.manufacturer, "the manufacturer changes when written again");
    Check(again.extensionBlocks == info.extensionBlocks, "the extension count changes when written again");
}

void CheckPanel(const std::vector<uint8_t>& bytes) {
    kelvctl::Panel panel;
    try {
        panel = kelvctl::PanelFromEdidBytes(bytes, "fuzz.bin").panel;
    } catch (const kelvctl::InputError&) {
        return;  // a white outside the primaries' triangle makes no panel
    }
    for (const kelvctl::Xyz* xyz : {&panel.red, &panel.green, &panel.blue, &panel.white}) {
        Check(std::isfinite(xyz->X) && std::isfinite(xyz->Y) && std::isfinite(xyz->Z), "a panel XYZ is not finite");
        Check(xyz->X >= 0 && xyz->Y > 0 && xyz->Z >= 0, "a panel XYZ is out of range");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    EdidInfo info;
    try {
        info = kelvctl::ParseEdid(bytes, "fuzz.bin");
    } catch (const kelvctl::InputError&) {
        return 0;  // any other exception escapes and is reported as a finding
    }
    CheckRanges(info, size);
    CheckRewrite(info);
    CheckPanel(bytes);
    return 0;
}
