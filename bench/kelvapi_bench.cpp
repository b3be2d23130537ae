// Google Benchmark program (native builds): every export of the library as a
// host calls it, beside the floor of the same call, Little CMS editing the
// same profile, a plain copy and a durable replace of it; then the ratio and
// growth tables. Profiles are refreshed outside the timed region.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_report.h"
#include "bound.h"
#include "lcms_edit.h"
#include "md5_rows.h"
#include "plain_call_extras.h"
#include "plain_copy.h"

namespace kelvbench {
namespace {

// The case's name without the "/iterations:N" a fixed count adds.
std::string PairedKey(const std::string& name) {
    const std::size_t at = name.rfind("/iterations:");
    return at == std::string::npos ? name : name.substr(0, at);
}

// Keeps every run's mean real time per iteration in nanoseconds, for the
// comparison.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the output goes to files as often as to a terminal.
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            timings[name] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto counter = [&run](const char* key) {
                const auto it = run.counters.find(key);
                return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
            };
            // A manually timed benchmark's name ends in "/manual_time".
            const std::string suffix = "/manual_time";
            const bool manual =
                name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (name.rfind("paired/", 0) == 0)
                paired[PairedKey(manual ? name.substr(0, name.size() - suffix.size()) : name)] = {
                    counter("ours_ns"), counter("bound_ns"), counter("ratio"), static_cast<int>(counter("pairs"))};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    Timings timings;
    PairedTimings paired;
};

constexpr std::size_t kLargePairsFrom = std::size_t{4} << 20;
constexpr int kLargeProfilePairs = 10;

// The call and its bound's own work (floor, least maths, least edits), one
// right after the other and in alternating order, each from a fresh copy of
// the profile: both meet the same state of the disk and its caches, which
// drift over a run by more than the difference looked for.
void RegisterPaired(BenchContext& context, FloorCall& floor, const std::shared_ptr<CallCase>& c, bool refresh) {
    using Clock = std::chrono::steady_clock;
    auto* paired = benchmark::RegisterBenchmark(PairedName(*c).c_str(), [&context, &floor, c, refresh](benchmark::State& state) {
        std::vector<double> ours;
        std::vector<double> bound;
        const auto timed = [](const auto& work) {
            const Clock::time_point start = Clock::now();
            const bool ok = work();
            return ok ? std::chrono::duration<double, std::nano>(Clock::now() - start).count() : -1.0;
        };
        const auto runOurs = [&] { return context.Run(*c) == 0; };
        const auto runBound = [&] { return RunBound(context, floor, *c); };
        for (auto _ : state) {
            const bool oursFirst = ours.size() % 2 == 0;
            double times[2] = {};
            for (int turn = 0; turn < 2; ++turn) {
                if (refresh) context.Prepare(*c);
                const bool isOurs = (turn == 0) == oursFirst;
                times[isOurs ? 0 : 1] = isOurs ? timed(runOurs) : timed(runBound);
            }
            if (times[0] < 0.0 || times[1] < 0.0) {
                state.SkipWithError("a call of the pair failed");
                break;
            }
            ours.push_back(times[0]);
            bound.push_back(times[1]);
            state.SetIterationTime((times[0] + times[1]) / 1e9);
        }
        const PairedTiming summary = SummarisePairs(ours, bound);
        state.counters["ours_ns"] = summary.oursNs;
        state.counters["bound_ns"] = summary.boundNs;
        state.counters["ratio"] = summary.ratio;
        state.counters["pairs"] = summary.pairs;
    });
    paired->UseManualTime()->Unit(benchmark::kMicrosecond);
    // A pair of the large profiles' calls takes most of a second: by time
    // alone they would get one or two pairs, too few for a median.
    if (BenchContext::EditsProfile(*c) &&
        context.profiles()[static_cast<std::size_t>(c->profile)].bytes.size() >= kLargePairsFrom)
        paired->Iterations(kLargeProfilePairs);
}

// The floor's counts come from one real call made just before the floor is
// first timed, so the cases run in the order Cases() gives, the counting
// calls included.
void RegisterCase(BenchContext& context, FloorCall& floor, const CallCase& call) {
    const auto c = std::make_shared<CallCase>(call);
    const bool refresh = BenchContext::EditsProfile(*c) || c->kind == CallKind::CreateGamutMapping;

    benchmark::RegisterBenchmark(OursName(*c).c_str(), [&context, c, refresh](benchmark::State& state) {
        for (auto _ : state) {
            if (refresh) {
                state.PauseTiming();
                context.Prepare(*c);
                state.ResumeTiming();
            }
            const int32_t status = context.Run(*c);
            if (status != 0) {
                state.SkipWithError(("status " + std::to_string(status)).c_str());
                break;
            }
        }
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark(FloorName(*c).c_str(), [&context, &floor, c](benchmark::State& state) {
        if (!c->floorCounted) {
            const int32_t status = context.CountFloor(*c);
            if (status != 0) {
                state.SkipWithError(("status " + std::to_string(status) + " in the counting call").c_str());
                return;
            }
        }
        const std::string path = context.PathOf(*c);
        for (auto _ : state) floor.Run(c->floor, path);
        state.SetLabel(Describe(c->floor));
    })->Unit(benchmark::kMicrosecond);

    RegisterPaired(context, floor, c, refresh);
}

// A reference benchmark on one profile: an untimed step before each call,
// then the timed call, which answers false on failure.
template <typename Prepare, typename Call>
void RegisterReference(const std::string& name, Prepare prepare, Call call) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
            if (!call()) {
                state.SkipWithError("the reference call failed");
                break;
            }
        }
    })->Unit(benchmark::kMicrosecond);
}

void RegisterReferences(BenchContext& context, int profile) {
    const ProfileSample& p = context.profiles()[static_cast<std::size_t>(profile)];
    RegisterReference(
        ReferenceName("lcms2", p), [&context, profile] { context.FreshCopy(profile); },
        [&p] { return LcmsEditAndSave(p.work); });
    RegisterReference(
        ReferenceName("copy", p), [] {}, [&p] { return PlainCopy(p.source, p.work); });
    RegisterReference(
        ReferenceName("durable", p), [] {}, [&p] { return DurableReplace(p.bytes, p.work); });
    RegisterReference(
        ReferenceName("profile-edit", p), [&context, profile] { context.FreshCopy(profile); },
        [&p] { return LeastProfileEdit(p.work, p.hasProfileId); });
}

// The floor's operations one at a time, to show which of them its time is.
void RegisterFloorPieces(FloorCall& floor) {
    const auto piece = [&floor](const char* name, void (*work)(FloorCall&)) {
        benchmark::RegisterBenchmark((std::string("floor-piece/") + name).c_str(), [&floor,
                                                                                    work](benchmark::State& state) {
            for (auto _ : state) work(floor);
        })->Unit(benchmark::kMicrosecond);
    };
    piece("load-unload-3-siblings", [](FloorCall& f) { f.LoadAndUnloadSiblings(1, 1); });
    piece("log-truncate", [](FloorCall& f) { f.TruncateLog(); });
    piece("log-record", [](FloorCall& f) { f.AppendLogRecord(); });
    piece("log-existence-test", [](FloorCall& f) { f.TestLogExists(); });
    piece("permission-change", [](FloorCall& f) { f.ChangePermission(); });
}

int Main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    BenchContext context;
    FloorCall floor(context.installFolder(), context.logPath());
    const std::vector<CallCase> cases = context.Cases();
    RegisterFloorPieces(floor);  // before any gamut call, which leaves the siblings loaded
    for (const ExtraBenchmark& extra : PlainCallExtras(context, floor, cases.front()))
        RegisterReference(extra.name, extra.prepare ? extra.prepare : [] {}, extra.call);
    for (const ExtraBenchmark& row : Md5Rows()) RegisterReference(row.name, [] {}, row.call);
    for (const CallCase& c : cases) RegisterCase(context, floor, c);
    for (int p = 0; p < static_cast<int>(context.profiles().size()); ++p) RegisterReferences(context, p);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintComparison(context, cases, reporter.timings);
    PrintPairedTable(cases, reporter.paired);
    PrintPlainCallExtras(reporter.timings);
    PrintMd5Table(reporter.timings);
    return 0;
}

}  // namespace
}  // namespace kelvbench

int main(int argc, char** argv) { return kelvbench::GuardedMain("kelvapi_bench", kelvbench::Main, argc, argv); }
