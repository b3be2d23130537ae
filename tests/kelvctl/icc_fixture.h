// A small ICC display-profile writer for test fixtures: header, tag table,
// XYZ colorants and white, an optional chad, tone curves and lumi.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvctl::test {

enum class TrcKind { CurvGamma, ParaGamma, ParaSrgb, CurvTable };

struct IccFixture {
    std::array<double, 3> red{}, green{}, blue{}, wtpt{};  // as stored (PCS-relative)
    std::optional<std::array<std::array<double, 3>, 3>> chad;
    TrcKind trc = TrcKind::CurvGamma;
    double gamma = 2.2;
    std::optional<double> luminance;
    std::string colourSpace = "RGB ";
    std::string pcs = "XYZ ";
    bool omitGreen = false;
};

std::vector<uint8_t> WriteIcc(const IccFixture& fixture);

// A fixture for a panel given by chromaticities: v4 style (wtpt D50 with a
// Bradford chad) or v2 style (the native wtpt, no chad).
IccFixture PanelIcc(const double (&rgbw)[4][2], bool v4);

}  // namespace kelvctl::test
