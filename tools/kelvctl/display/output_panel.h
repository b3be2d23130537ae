// The panel a display output is computed for when the user names none: its
// own EDID (the display API's, then the kernel's or the registry's), or sRGB
// when no usable EDID is known. Shared by 'apply' and 'panels'.
#pragma once

#include <string>

#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/panel/panel_source.h"

namespace kelvctl {

struct OutputPanel {
    PanelSource source;  // kind "edid", or "srgb" for the stand-in
    std::string note;    // why the stand-in: "no EDID known", the EDID's fault
};

OutputPanel PanelForOutput(DisplayGamma& display);

// The sRGB primaries and D65 white with the sRGB curve: what a display
// without a description most likely shows.
PanelSource SrgbPanelSource();

}  // namespace kelvctl
