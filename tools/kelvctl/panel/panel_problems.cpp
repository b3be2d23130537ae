#include "tools/kelvctl/panel/panel_problems.h"

#include <cmath>

#include "tools/kelvctl/colour/colorimetry.h"

namespace kelvctl {

namespace {

bool Overflows(const Xyz& xyz) { return !std::isfinite(xyz.X + xyz.Y + xyz.Z) || !std::isfinite(xyz.X * xyz.Y * xyz.Z * 1e6); }

bool SameChromaticity(const Xyz& a, const Xyz& b) {
    const Chromaticity p = ToChromaticity(a), q = ToChromaticity(b);
    return std::fabs(p.x - q.x) < 1e-6 && std::fabs(p.y - q.y) < 1e-6;
}

}  // namespace

std::string PanelProblem(const Panel& panel) {
    struct Named {
        const char* name;
        const Xyz* xyz;
    };
    const Named colours[4] = {{"red", &panel.red}, {"green", &panel.green}, {"blue", &panel.blue}, {"white", &panel.white}};
    for (const Named& colour : colours)
        if (Overflows(*colour.xyz))
            return std::string("the panel's ") + colour.name + " XYZ values are too large to compute with (they overflow)";
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (SameChromaticity(*colours[i].xyz, *colours[j].xyz))
                return std::string("the panel's ") + colours[i].name + " and " + colours[j].name +
                       " have the same chromaticity, so the primaries do not span a gamut";
    if (!PanelMatrix(panel)) return "the panel's primaries are collinear (or the white lies on a side of their triangle)";
    return std::string();
}

}  // namespace kelvctl
