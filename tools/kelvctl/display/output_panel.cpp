#include "tools/kelvctl/display/output_panel.h"

#include "tools/kelvctl/panel/edid_source.h"

namespace kelvctl {

PanelSource SrgbPanelSource() {
    const kelvapi::colour3::Chromaticity rgbw[4] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
    return {PanelFromChromaticities("sRGB", rgbw, "the sRGB primaries"), "srgb", "built in (sRGB primaries, D65 white)", {}};
}

OutputPanel PanelForOutput(DisplayGamma& display) {
    std::string origin = display.EdidOrigin();
    std::vector<uint8_t> bytes = display.Edid();
    if (bytes.empty()) {
        if (const std::optional<ConnectedEdid> connected = ConnectedEdidFor(display.MonitorId())) {
            bytes = connected->bytes;
            origin = connected->origin;
        }
    }
    if (bytes.empty()) return {SrgbPanelSource(), "no EDID known, sRGB assumed"};
    try {
        return {PanelFromEdidBytes(bytes, origin), std::string()};
    } catch (const InputError& error) {
        return {SrgbPanelSource(), "its EDID is unusable (" + std::string(error.what()) + "), sRGB assumed"};
    }
}

}  // namespace kelvctl
