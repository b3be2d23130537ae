// A panel read from an ICC display profile of the matrix/TRC kind: the
// colorants rXYZ, gXYZ, bXYZ and the white wtpt taken back from the D50
// connection space to the panel's own white, the luminance from lumi and
// the gamma when the tone curves are a pure power curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

struct IccPanel {
    Panel panel;  // white Y = 1, as the panel files give it
    bool chadUsed = false;  // false: Bradford from the profile's white
};

// Throws InputError naming the source, the tag and what is wrong.
IccPanel PanelFromIcc(const std::vector<uint8_t>& bytes, const std::string& source);

}  // namespace kelvctl
