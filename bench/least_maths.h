// The least maths a no-gamut ramp call needs, written independently of the
// engine: the white for the temperature, the panel's RGB-to-XYZ matrix and
// the channel gains (3x3 solves), then the one result area the export reads,
// each transfer value computed once per distinct input. Its time, added to
// the floor of the same call, is the call's bound.
#pragma once

#include <string>

#include "bench_report.h"

namespace kelvbench {

enum class ResultArea { Ramp16, IgclDoubles, NvTables };

// The panel and temperature of the ramp cases (bench_cases.cpp).
inline constexpr double kBenchPanelXyz[12] = {0.479724, 0.226131, 0.000141, 0.267746, 0.695032, 0.043786,
                                              0.200700, 0.078837, 1.056683, 0.948171, 1.000000, 1.100610};
inline constexpr double kBenchKelvin = 4500.0;

// The area a ramp export reads, by its vendor label ("WIN", "NV", ...).
ResultArea AreaOfVendor(const std::string& vendor);
const char* AreaLabel(ResultArea area);

// One computation of the area for the panel's twelve XYZ values at the
// temperature. Returns a value derived from every entry, so nothing is
// optimised away.
double ComputeLeastMaths(ResultArea area, const double (&panelXyz)[12], double kelvin);

// "least-maths/<area>" for the timing.
std::string LeastMathsName(ResultArea area);

// The least maths of a gamut: the sRGB primaries' RGB-to-XYZ matrix (one
// 3x3 solve for the white) and the panel's matrix inverted onto it (three
// solves). Returns a value derived from every entry.
double ComputeGamutMatrix(const double (&panelXyz)[12]);
constexpr const char* kGamutMatrixName = "least-maths/gamut-matrix";

// The no-gamut ramp calls beside their floors and bounds: bound = floor of
// the call + the least maths of its area, both timed in the same run.
void PrintNoGamutBounds(const Timings& timings);

}  // namespace kelvbench
