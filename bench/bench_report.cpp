#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bound.h"
#include "least_maths.h"

namespace kelvbench {

namespace {

const char* const kReferences[] = {"lcms2", "copy", "durable", "profile-edit"};

bool Find(const Timings& timings, const std::string& name, double& ns) {
    const auto it = timings.find(name);
    if (it == timings.end() || !(it->second > 0.0)) return false;
    ns = it->second;
    return true;
}

// "12.3" for a ratio, "-" when either side is missing.
std::string Ratio(const Timings& timings, const std::string& top, const std::string& bottom) {
    double a = 0.0;
    double b = 0.0;
    if (!Find(timings, top, a) || !Find(timings, bottom, b)) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", a / b);
    return text;
}

std::string Micros(const Timings& timings, const std::string& name) {
    double ns = 0.0;
    if (!Find(timings, name, ns)) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", ns / 1000.0);
    return text;
}

void PrintRatioTable(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings) {
    std::printf("\n%-30s %12s %12s %11s %11s %10s %12s\n", "call", "ours us", "floor us", "ours/floor", "ours/lcms2",
                "ours/copy", "ours/durable");
    double ignored = 0.0;
    for (const CallCase& c : cases) {
        const std::string ours = OursName(c);
        if (!Find(timings, ours, ignored)) continue;  // filtered out
        std::string lcms = "-", copy = "-", durable = "-";
        if (c.profile >= 0 && BenchContext::EditsProfile(c)) {
            const ProfileSample& p = context.profiles()[static_cast<std::size_t>(c.profile)];
            lcms = Ratio(timings, ours, ReferenceName("lcms2", p));
            copy = Ratio(timings, ours, ReferenceName("copy", p));
            durable = Ratio(timings, ours, ReferenceName("durable", p));
        }
        std::printf("%-30s %12s %12s %11s %11s %10s %12s\n", c.name.c_str(), Micros(timings, ours).c_str(),
                    Micros(timings, FloorName(c)).c_str(), Ratio(timings, ours, FloorName(c)).c_str(), lcms.c_str(),
                    copy.c_str(), durable.c_str());
    }
}

// Each call beside its bound: the floor, plus the least maths, plus one
// least profile edit (whole read, MD5 pass when the profile has an ID,
// durable replace) per edit the call makes.
void PrintBoundTable(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings) {
    std::printf("\n%-30s %12s %12s %10s %10s %12s %11s %11s\n", "bound: call", "ours us", "floor us", "maths us",
                "edits us", "bound us", "ours/bound", "ours/floor");
    for (const CallCase& c : cases) {
        double ours = 0.0;
        double floor = 0.0;
        if (!Find(timings, OursName(c), ours) || !Find(timings, FloorName(c), floor)) continue;
        const BoundParts parts = PartsOf(c);
        std::vector<std::string> mathsNames;
        if (parts.hasArea) mathsNames.push_back(LeastMathsName(parts.area));
        if (parts.gamutMatrix) mathsNames.push_back(kGamutMatrixName);
        double maths = 0.0;
        double edits = 0.0;
        bool complete = true;
        for (const std::string& name : mathsNames) {
            double ns = 0.0;
            complete &= Find(timings, name, ns);
            maths += ns;
        }
        if (parts.edits > 0) {
            double ns = 0.0;
            const ProfileSample& p = context.profiles()[static_cast<std::size_t>(c.profile)];
            complete &= Find(timings, ReferenceName("profile-edit", p), ns);
            edits = parts.edits * ns;
        }
        if (!complete) {
            std::printf("%-30s %12.1f %12.1f %10s %10s %12s %11s %11.2f\n", c.name.c_str(), ours / 1000.0,
                        floor / 1000.0, "-", "-", "-", "-", ours / floor);
            continue;
        }
        const double bound = floor + maths + edits;
        std::printf("%-30s %12.1f %12.1f %10.1f %10.1f %12.1f %11.2f %11.2f\n", c.name.c_str(), ours / 1000.0,
                    floor / 1000.0, maths / 1000.0, edits / 1000.0, bound / 1000.0, ours / bound, ours / floor);
    }
}

// Growth from the first (smallest) profile to the last (largest): the time
// at the largest over the time at the smallest, for our calls and for each
// reference.
void PrintGrowthTable(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings) {
    const auto& profiles = context.profiles();
    if (profiles.size() < 2) return;
    const ProfileSample& small = profiles.front();
    const ProfileSample& large = profiles.back();
    std::printf("\ngrowth from %s to %s (time at %s / time at %s)\n", small.label.c_str(), large.label.c_str(),
                large.label.c_str(), small.label.c_str());
    for (const CallCase& c : cases) {
        if (c.profile != static_cast<int>(profiles.size()) - 1) continue;
        for (const CallCase& other : cases) {
            if (other.profile != 0 || other.kind != c.kind || other.vendor != c.vendor) continue;
            std::printf("  ours/%-28s %8s\n", c.name.c_str(), Ratio(timings, OursName(c), OursName(other)).c_str());
        }
    }
    for (const char* reference : kReferences)
        std::printf("  %-33s %8s\n", reference,
                    Ratio(timings, ReferenceName(reference, large), ReferenceName(reference, small)).c_str());
}

}  // namespace

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t middle = values.size() / 2;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(middle);
    std::nth_element(values.begin(), at, values.end());
    if (values.size() % 2 != 0) return *at;
    return (*at + *std::max_element(values.begin(), at)) / 2.0;
}

PairedTiming SummarisePairs(const std::vector<double>& ours, const std::vector<double>& bound) {
    PairedTiming summary;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < bound.size(); ++i)
        if (bound[i] > 0.0) ratios.push_back(ours[i] / bound[i]);
    summary.oursNs = Median(ours);
    summary.boundNs = Median(bound);
    summary.ratio = Median(ratios);
    summary.pairs = static_cast<int>(ratios.size());
    return summary;
}

void PrintPairedTable(const std::vector<CallCase>& cases, const PairedTimings& paired) {
    if (paired.empty()) return;
    std::printf("\n%-30s %12s %12s %11s %14s\n", "paired: call", "ours us", "bound us", "ours/bound",
                "pairs (each)");
    for (const CallCase& c : cases) {
        const auto it = paired.find(PairedName(c));
        if (it == paired.end()) continue;
        const PairedTiming& t = it->second;
        std::printf("%-30s %12.1f %12.1f %11.2f %14d\n", c.name.c_str(), t.oursNs / 1000.0, t.boundNs / 1000.0,
                    t.ratio, t.pairs);
    }
    std::fflush(stdout);
}

std::string PairedName(const CallCase& c) { return "paired/" + c.name; }

std::string OursName(const CallCase& c) { return "ours/" + c.name; }
std::string FloorName(const CallCase& c) { return "floor/" + c.name; }
std::string ReferenceName(const char* reference, const ProfileSample& profile) {
    return std::string(reference) + "/" + profile.label;
}

void PrintComparison(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings) {
    PrintRatioTable(context, cases, timings);
    PrintBoundTable(context, cases, timings);
    PrintGrowthTable(context, cases, timings);
    std::fflush(stdout);
}

}  // namespace kelvbench
