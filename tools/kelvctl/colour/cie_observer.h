// The CIE 1931 2-degree standard observer, compiled in, and the spectral
// locus it gives in xy.
#pragma once

#include <vector>

#include "colorimetry/colour3.h"

namespace kelvctl {

struct ObserverSample {
    int nm;
    double x, y, z;  // the colour-matching functions x-bar, y-bar, z-bar
};

// 360 to 830 nm in 5 nm steps (the shared 1 nm table, colorimetry/).
std::vector<ObserverSample> Cie1931Observer();

struct SpectralPoint {
    int nm;
    kelvapi::colour3::Chromaticity xy;
};

// The chromaticity of each monochromatic sample from fromNm to toNm.
std::vector<SpectralPoint> SpectralLocus(int fromNm = 380, int toNm = 700);

}  // namespace kelvctl
