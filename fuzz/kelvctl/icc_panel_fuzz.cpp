// Arbitrary bytes as the display profile kelvctl reads a panel from. The
// reader refuses bad input only with InputError. An accepted profile gives
// a panel that kelvctl's own panel files could hold: a name, finite XYZ with
// no negative component and Y > 0, a white of Y = 1, a luminance in
// (0, 10000] and a gamma in [1, 4] when given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc_panel.h"
#include "panel.h"
#include "scratch_file.h"

using kelvctl::Panel;
using kelvctl::Xyz;
using kelvfuzz::Check;

namespace {

void CheckXyz(const Xyz& xyz) {
    Check(std::isfinite(xyz.X) && std::isfinite(xyz.Y) && std::isfinite(xyz.Z), "an XYZ component is not finite");
    Check(xyz.X >= 0 && xyz.Y > 0 && xyz.Z >= 0, "an XYZ component is out of range");
}

void CheckRanges(const Panel& panel) {
    Check(panel.name == "fuzz", "the panel is not named after the profile's file");
    for (const Xyz* xyz : {&panel.red, &panel.green, &panel.blue, &panel.white}) CheckXyz(*xyz);
    Check(panel.white.Y == 1.0, "the white is not scaled to Y = 1");
    if (panel.luminance) Check(*panel.luminance > 0 && *panel.luminance <= 10000, "the luminance is out of range");
    if (panel.gamma) Check(*panel.gamma >= 1 && *panel.gamma <= 4, "the gamma is out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    kelvctl::IccPanel read;
    try {
        read = kelvctl::PanelFromIcc(bytes, "/displays/fuzz.icc");
    } catch (const kelvctl::InputError&) {
        return 0;  // any other exception escapes and is reported as a finding
    }
    CheckRanges(read.panel);
    return 0;
}
