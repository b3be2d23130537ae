// A CIE 1931 xy chromaticity diagram as SVG: the spectral locus, the
// Planckian and daylight loci with temperature marks, a panel's and a
// target's gamut triangles, and whites marked as passing or failing; beside
// it a chart of each white's distance to its target against the tolerance.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "colorimetry/colour3.h"

namespace kelvctl {

struct GamutTriangle {
    std::string name;
    kelvapi::colour3::Chromaticity red, green, blue, white;
};

struct PlottedWhite {
    kelvapi::colour3::Chromaticity reached;
    kelvapi::colour3::Chromaticity target;
    bool pass = false;
    double kelvin = 0.0;
    double deltaUv = 0.0;  // the distance to the target in CIE 1960 uv
    std::string label;     // the point's tooltip
};

struct ChromaticityPlot {
    std::string title;
    GamutTriangle panel;
    std::optional<GamutTriangle> target;
    std::vector<PlottedWhite> whites;
    // Other readings (a verification's greys and primaries): drawn smaller,
    // without targets, and left out of the chart of distances.
    std::vector<PlottedWhite> points;
    double tolerance = 0.0;  // drawn on the chart of the distances
};

// One standalone SVG document.
std::string ChromaticitySvg(const ChromaticityPlot& plot);

// Two SVG documents side by side in one, the first on the left.
std::string SideBySideSvg(const std::string& left, const std::string& right);

}  // namespace kelvctl
