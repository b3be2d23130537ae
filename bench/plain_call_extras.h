// Two costs of the plain ramp call that lie outside the library's own code:
// the truncate of a long old log (the file system frees its blocks), and on
// Windows the permission change, made in process where it once started
// icacls on every call. Both programs time these beside the plain call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_report.h"
#include "floor_calls.h"

namespace kelvbench {

struct ExtraBenchmark {
    std::string name;
    std::function<void()> prepare;  // untimed, before each call
    std::function<bool()> call;     // timed; false on failure
};

// Also the least maths of each result area. Run before any gamut call,
// which leaves the siblings loaded. plainWin is
// the case "WIN/none"; context and floor outlive the benchmarks.
std::vector<ExtraBenchmark> PlainCallExtras(BenchContext& context, FloorCall& floor, const CallCase& plainWin);

// The no-gamut ramp calls against their bounds (least_maths.h), the old
// log's cost against the file system's, and (on Windows) the plain call
// against the same call with icacls started.
void PrintPlainCallExtras(const Timings& timings);

}  // namespace kelvbench
