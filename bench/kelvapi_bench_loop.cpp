// The same benchmarks as kelvapi_bench, timed by a plain loop on the steady
// clock, for the Windows build under Wine (no Google Benchmark there) and as
// a quick check natively. Each call is timed on its own, its refresh of the
// profile outside the timed span; the median per call is reported.
//
//   kelvapi_bench_loop [--seconds S] [--iterations N] [--filter TEXT]
//
// --seconds: run each benchmark until S seconds of calls (default 0.5), at
// least 5 calls; --iterations: exactly N calls each (1 is a smoke run);
// --filter: only benchmarks whose name holds TEXT.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_report.h"
#include "bound.h"
#include "md5_rows.h"
#include "plain_call_extras.h"
#include "plain_copy.h"
#if defined(KELVAPI_BENCH_WITH_LCMS)
#include "lcms_edit.h"
#endif

namespace kelvbench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 0.5;
    long iterations = 0;  // 0: by time
    std::string filter;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--iterations" && hasValue) {
            options.iterations = std::atol(argv[++i]);
        } else if (arg == "--filter" && hasValue) {
            options.filter = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kelvapi_bench_loop [--seconds S] [--iterations N] [--filter TEXT]\n");
            return false;
        }
    }
    return options.seconds > 0.0 && options.iterations >= 0;
}

class Runner {
public:
    explicit Runner(Options options) : options_(std::move(options)) {}

    bool Selected(const std::string& name) const {
        return options_.filter.empty() || name.find(options_.filter) != std::string::npos;
    }

    // Runs one benchmark: an untimed step before each call (or none), then
    // the timed call, which answers false on failure. Records the median;
    // false when a call failed.
    bool Run(const std::string& name, const std::function<void()>& prepare, const std::function<bool()>& call,
             const std::string& label = std::string()) {
        if (!Selected(name)) return true;
        std::vector<double> ns;
        const auto start = Clock::now();
        for (;;) {
            if (prepare) prepare();
            const auto before = Clock::now();
            const bool ok = call();
            const auto after = Clock::now();
            if (!ok) {
                std::printf("%-34s FAILED\n", name.c_str());
                return false;
            }
            ns.push_back(std::chrono::duration<double, std::nano>(after - before).count());
            if (options_.iterations > 0
                    ? static_cast<long>(ns.size()) >= options_.iterations
                    : ns.size() >= 5 && std::chrono::duration<double>(Clock::now() - start).count() >= options_.seconds)
                break;
        }
        std::sort(ns.begin(), ns.end());
        const double median = ns[ns.size() / 2];
        timings_[name] = median;
        std::printf("%-34s %8zu calls  median %12.1f us  min %12.1f us  %s\n", name.c_str(), ns.size(), median / 1000.0,
                    ns.front() / 1000.0, label.c_str());
        std::fflush(stdout);
        return true;
    }

    // A call and its bound in alternation (see kelvapi_bench.cpp), each
    // after the untimed step; as many pairs as Run would make calls.
    bool RunPaired(const std::string& name, const std::function<void()>& prepare, const std::function<bool()>& ours,
                   const std::function<bool()>& bound) {
        if (!Selected(name)) return true;
        std::vector<double> times[2];
        const auto start = Clock::now();
        for (;;) {
            const bool oursFirst = times[0].size() % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool isOurs = (turn == 0) == oursFirst;
                if (prepare) prepare();
                const auto before = Clock::now();
                const bool ok = isOurs ? ours() : bound();
                const auto after = Clock::now();
                if (!ok) {
                    std::printf("%-34s FAILED\n", name.c_str());
                    return false;
                }
                times[isOurs ? 0 : 1].push_back(std::chrono::duration<double, std::nano>(after - before).count());
            }
            const std::size_t pairs = times[0].size();
            if (options_.iterations > 0
                    ? static_cast<long>(pairs) >= options_.iterations
                    : pairs >= 5 && std::chrono::duration<double>(Clock::now() - start).count() >= options_.seconds)
                break;
        }
        const PairedTiming summary = SummarisePairs(times[0], times[1]);
        paired_[name] = summary;
        std::printf("%-34s %8d pairs  ours %12.1f us  bound %12.1f us  ours/bound %.2f\n", name.c_str(), summary.pairs,
                    summary.oursNs / 1000.0, summary.boundNs / 1000.0, summary.ratio);
        std::fflush(stdout);
        return true;
    }

    const Timings& timings() const { return timings_; }
    const PairedTimings& paired() const { return paired_; }

private:
    Options options_;
    Timings timings_;
    PairedTimings paired_;
};

// The floor's operations one at a time, to show which of them its time is;
// run before any gamut call, which leaves the siblings loaded.
bool RunFloorPieces(FloorCall& floor, Runner& runner) {
    bool ok = true;
    const auto piece = [&](const char* name, const std::function<void()>& work) {
        ok &= runner.Run(std::string("floor-piece/") + name, nullptr, [&] {
            work();
            return true;
        });
    };
    piece("load-unload-3-siblings", [&] { floor.LoadAndUnloadSiblings(1, 1); });
    piece("log-truncate", [&] { floor.TruncateLog(); });
    piece("log-record", [&] { floor.AppendLogRecord(); });
    piece("log-existence-test", [&] { floor.TestLogExists(); });
    piece("permission-change", [&] { floor.ChangePermission(); });
    return ok;
}

bool RunAll(BenchContext& context, Runner& runner, std::vector<CallCase>& cases) {
    FloorCall floor(context.installFolder(), context.logPath());
    // Before any gamut call, which leaves the siblings loaded.
    bool ok = RunFloorPieces(floor, runner);
    for (const ExtraBenchmark& extra : PlainCallExtras(context, floor, cases.front()))
        ok &= runner.Run(extra.name, extra.prepare, extra.call);
    for (const ExtraBenchmark& row : Md5Rows()) ok &= runner.Run(row.name, nullptr, row.call);
    for (CallCase& c : cases) {
        const bool refresh = BenchContext::EditsProfile(c) || c.kind == CallKind::CreateGamutMapping;
        ok &= runner.Run(OursName(c), refresh ? std::function<void()>([&] { context.Prepare(c); }) : nullptr,
                         [&] { return context.Run(c) == 0; });
        // Counted from one real call just before the floor is timed.
        if (!runner.Selected(FloorName(c))) continue;
        if (!c.floorCounted && context.CountFloor(c) != 0) {
            std::printf("%-34s FAILED (counting call)\n", FloorName(c).c_str());
            ok = false;
            continue;
        }
        const std::string path = context.PathOf(c);
        ok &= runner.Run(
            FloorName(c), nullptr,
            [&] {
                floor.Run(c.floor, path);
                return true;
            },
            Describe(c.floor));
        ok &= runner.RunPaired(
            PairedName(c), refresh ? std::function<void()>([&] { context.Prepare(c); }) : nullptr,
            [&] { return context.Run(c) == 0; }, [&] { return RunBound(context, floor, c); });
    }
    for (int p = 0; p < static_cast<int>(context.profiles().size()); ++p) {
        const ProfileSample& sample = context.profiles()[static_cast<std::size_t>(p)];
#if defined(KELVAPI_BENCH_WITH_LCMS)
        ok &= runner.Run(
            ReferenceName("lcms2", sample), [&] { context.FreshCopy(p); },
            [&] { return LcmsEditAndSave(sample.work); });
#endif
        ok &= runner.Run(ReferenceName("copy", sample), nullptr, [&] { return PlainCopy(sample.source, sample.work); });
        ok &= runner.Run(ReferenceName("durable", sample), nullptr,
                         [&] { return DurableReplace(sample.bytes, sample.work); });
        ok &= runner.Run(
            ReferenceName("profile-edit", sample), [&] { context.FreshCopy(p); },
            [&] { return LeastProfileEdit(sample.work, sample.hasProfileId); });
    }
    return ok;
}

int Main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    BenchContext context;
    std::vector<CallCase> cases = context.Cases();
    Runner runner(options);
    const bool ok = RunAll(context, runner, cases);
    PrintComparison(context, cases, runner.timings());
    PrintPlainCallExtras(runner.timings());
    PrintPairedTable(cases, runner.paired());
    PrintMd5Table(runner.timings());
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kelvbench

int main(int argc, char** argv) { return kelvbench::GuardedMain("kelvapi_bench_loop", kelvbench::Main, argc, argv); }
