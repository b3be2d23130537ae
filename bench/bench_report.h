// The comparison both benchmark programs print after their timings: each of
// our calls against its floor, Little CMS and a plain copy of the same
// profile, and how each grows from the smallest profile to the largest.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench_cases.h"

namespace kelvbench {

// Nanoseconds per call by benchmark name: "ours/<case>", "floor/<case>",
// "lcms2/<profile>", "copy/<profile>", "durable/<profile>",
// "profile-edit/<profile>" (the least edit of the bound), "least-maths/...".
using Timings = std::map<std::string, double>;

// A call and its bound timed in alternation, one pair after another, so that
// both meet the same state of the disk: the medians of each, and the median
// of the pairs' ratios.
struct PairedTiming {
    double oursNs = 0.0;
    double boundNs = 0.0;
    double ratio = 0.0;
    int pairs = 0;
};
using PairedTimings = std::map<std::string, PairedTiming>;

// The medians and the median ratio of pairs timed one after the other
// (ours[i] beside bound[i]), in nanoseconds.
PairedTiming SummarisePairs(const std::vector<double>& ours, const std::vector<double>& bound);

std::string OursName(const CallCase& c);
std::string PairedName(const CallCase& c);
std::string FloorName(const CallCase& c);
std::string ReferenceName(const char* reference, const ProfileSample& profile);

// Prints the ratio table, the bound table and the growth table to standard
// output. A reference that was not timed (Little CMS under Wine) shows as
// "-".
void PrintComparison(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings);

// The table of the paired measurement ("paired: call").
void PrintPairedTable(const std::vector<CallCase>& cases, const PairedTimings& paired);

}  // namespace kelvbench
