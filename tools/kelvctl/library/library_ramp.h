// One ramp call of KELVAPI for a panel at a temperature, as 'kelvctl ramp'
// makes it with its defaults (mode 2, identity input, no gamut), and the
// white the resulting ramps reach on the panel. Shared by apply and sweep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/report/ramp_tables.h"

namespace kelvctl {

// Tells the engine the panel's transfer: RavoLumora reads a pure-power gamma
// from engineValue1 (the double's bits) when engineFlag bit 0x02 is set, and
// takes the sRGB curve without it. A panel without a gamma changes nothing.
void ApplyPanelTransfer(ColorSettings& settings, const Panel& panel);

struct LibraryRamp {
    int32_t status = 0;
    std::vector<RampTable> tables;
};

// Calls the vendor's export once. With quiet, the library's progress lines
// are dropped (a sweep makes hundreds of calls); otherwise they go to
// standard error.
LibraryRamp CallRampExport(const KelvapiLibrary& library, Vendor vendor, double kelvin, const Panel& panel, bool quiet);

// XYZ (the panel's white at Y = 1) shown when every channel is driven at the
// table's last entry; empty when the ramps end at black.
std::optional<Xyz> WhiteAtRampEnd(const RampTable& table, const Panel& panel);

// XYZ shown for the grey of input drive (0 to 1) through the table, read
// between its entries linearly; empty when the panel's matrix is singular
// or an entry is not finite.
std::optional<Xyz> XyzAtDrive(const RampTable& table, const Panel& panel, double drive);

}  // namespace kelvctl
