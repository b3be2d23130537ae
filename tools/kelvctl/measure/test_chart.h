// The verification chart kelvctl hands to Argyll's dispread: the white, the
// black, evenly spaced greys between them and optionally the three
// primaries, as a CGATS .ti1 of device RGB in 0 to 100.
#pragma once

#include <string>
#include <vector>

#include "tools/kelvctl/measure/cgats.h"

namespace kelvctl {

constexpr int kDefaultChartGreys = 17;
constexpr int kMaxChartGreys = 1000;

struct ChartRequest {
    int greys = kDefaultChartGreys;  // between black and white
    bool primaries = false;
    std::string created;             // the CREATED keyword
};

CgatsTable VerificationChart(const ChartRequest& request);

// The chart's grey levels between black and white, as drives 0 to 1.
std::vector<double> ChartGreyLevels(int greys);

}  // namespace kelvctl
