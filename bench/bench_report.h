// The comparison both benchmark programs print after their timings: each of
// our calls against its floor, Little CMS and a plain copy of the same
// profile, and how each grows from the smallest profile to the largest.
#pragma once

#include <map>
#include <string>

#include "bench_cases.h"

namespace kelvbench {

// Nanoseconds per call by benchmark name: "ours/<case>", "floor/<case>",
// "lcms2/<profile>", "copy/<profile>", "durable/<profile>",
// "profile-edit/<profile>" (the least edit of the bound), "least-maths/...".
using Timings = std::map<std::string, double>;

std::string OursName(const CallCase& c);
std::string FloorName(const CallCase& c);
std::string ReferenceName(const char* reference, const ProfileSample& profile);

// Prints the ratio table, the bound table and the growth table to standard
// output. A reference that was not timed (Little CMS under Wine) shows as
// "-".
void PrintComparison(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings);

}  // namespace kelvbench
