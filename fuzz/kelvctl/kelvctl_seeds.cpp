// Writes the committed seeds of the kelvctl fuzz targets into the folder
// given: EDIDs and display profiles made by the tests' writers, saved-gamma
// files as kelvctl saves them. Run again when a writer changes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/kelvctl/display/gamma_state.h"
#include "tests/kelvctl/edid_writer.h"
#include "tests/kelvctl/icc_fixture.h"

namespace {

using kelvctl::test::EdidFixture;
using kelvctl::test::IccFixture;
using kelvctl::test::TrcKind;

// sRGB and Display P3 primaries with a D65 white.
const double kSrgb[4][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
const double kP3[4][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return Write(path, std::string(bytes.begin(), bytes.end()));
}

EdidFixture Edid(const double (&rgbw)[4][2]) {
    EdidFixture fixture{};
    double* slots[4] = {fixture.red, fixture.green, fixture.blue, fixture.white};
    for (int c = 0; c < 4; ++c) {
        slots[c][0] = rgbw[c][0];
        slots[c][1] = rgbw[c][1];
    }
    return fixture;
}

bool WriteEdids(const std::string& folder) {
    EdidFixture named = Edid(kSrgb);
    named.monitorName = "KLV 24 Office";
    EdidFixture extended = Edid(kP3);
    extended.extensionBlocks = 1;
    extended.gammaByte = 0xFF;  // the gamma given in an extension
    return Write(folder + "/srgb_named.bin", kelvctl::test::WriteEdid(named)) &&
           Write(folder + "/p3_extension_no_gamma.bin", kelvctl::test::WriteEdid(extended));
}

// v4 style (D50 white, chad) with a power curve and lumi; v2 style (the
// panel's white, no chad) with a parametric sRGB curve; a table curve.
std::vector<IccFixture> Profiles() {
    IccFixture v4 = kelvctl::test::PanelIcc(kP3, true);
    v4.luminance = 400.0;
    IccFixture v2 = kelvctl::test::PanelIcc(kSrgb, false);
    v2.trc = TrcKind::ParaSrgb;
    IccFixture table = kelvctl::test::PanelIcc(kSrgb, true);
    table.trc = TrcKind::CurvTable;
    return {v4, v2, table};
}

bool WriteProfiles(const std::string& folder) {
    const char* names[3] = {"v4_chad_gamma_lumi.icc", "v2_para_srgb.icc", "v4_curve_table.icc"};
    const std::vector<IccFixture> profiles = Profiles();
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (!Write(folder + "/" + names[i], kelvctl::test::WriteIcc(profiles[i]))) return false;
    return true;
}

bool WriteGammaFiles(const std::string& folder) {
    return Write(folder + "/identity_16.csv", kelvctl::GammaCsv(kelvctl::IdentityGammaRamp(16))) &&
           Write(folder + "/identity_256.csv", kelvctl::GammaCsv(kelvctl::IdentityGammaRamp(256)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvfuzz_kelvctl_seeds SEEDS-FOLDER (fuzz/kelvctl/seeds)\n");
        return 2;
    }
    const std::string seeds = argv[1];
    const bool written = WriteEdids(seeds + "/edid") && WriteProfiles(seeds + "/icc_panel") &&
                         WriteProfiles(seeds + "/icc_reader") && WriteGammaFiles(seeds + "/gamma_state");
    if (!written) std::fprintf(stderr, "kelvfuzz_kelvctl_seeds: cannot write into %s/<target>/\n", seeds.c_str());
    return written ? 0 : 1;
}
