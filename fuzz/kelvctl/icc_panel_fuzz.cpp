// Arbitrary bytes as the display profile kelvctl reads a panel from. The
// reader refuses bad input only with InputError. An accepted profile gives
// a panel that kelvctl's own panel files could hold: a name, finite XYZ with
// no negative component and Y > 0, a white of Y = 1, a luminance in
// (0, 10000] and a gamma in [1, 4] when given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/kelvctl/panel/icc_panel.h"
#include "tools/kelvctl/panel/panel.h"
#include "panel_checks.h"
#include "scratch_file.h"

using kelvctl::Panel;
using kelvctl::Xyz;
using kelvfuzz::Check;

namespace {

void CheckRanges(const Panel& panel) {
    Check(panel.name == "fuzz", "the panel is not named after the profile's file");
    Check(panel.white.Y == 1.0, "the white is not scaled to Y = 1");
    kelvfuzz::CheckPanelRanges(panel);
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
