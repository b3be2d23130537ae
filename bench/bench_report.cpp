#include "bench_report.h"

#include <cstdio>

namespace kelvbench {

namespace {

const char* const kReferences[] = {"lcms2", "copy", "durable"};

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

std::string OursName(const CallCase& c) { return "ours/" + c.name; }
std::string FloorName(const CallCase& c) { return "floor/" + c.name; }
std::string ReferenceName(const char* reference, const ProfileSample& profile) {
    return std::string(reference) + "/" + profile.label;
}

void PrintComparison(const BenchContext& context, const std::vector<CallCase>& cases, const Timings& timings) {
    PrintRatioTable(context, cases, timings);
    PrintGrowthTable(context, cases, timings);
    std::fflush(stdout);
}

}  // namespace kelvbench
