// What is wrong with a panel whose colours kelvctl cannot compute with, in
// words a user can act on.
#pragma once

#include <string>

#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

// Empty when the panel's primaries and white give a usable RGB-to-XYZ
// matrix, else why not ("red and green have the same chromaticity", ...).
std::string PanelProblem(const Panel& panel);

}  // namespace kelvctl
