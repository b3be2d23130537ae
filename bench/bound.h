// What the bound of a call is made of (see README, "The bound"), for the
// table that adds up its separately timed parts and for the paired
// measurement that does the parts themselves right beside each call.
#pragma once

#include "bench_cases.h"
#include "floor_calls.h"
#include "least_maths.h"

namespace kelvbench {

struct BoundParts {
    bool hasArea = false;  // the least maths of the result area the export reads
    ResultArea area = ResultArea::Ramp16;
    bool gamutMatrix = false;  // the least maths of a gamut
    int edits = 0;             // least profile edits: one "profile-edit/<size>" each
};

BoundParts PartsOf(const CallCase& c);

// The bound's work done once: the call's floor, its least maths and its
// least profile edits on the case's profile (which the caller refreshes
// first, as for the call). False when an edit failed.
bool RunBound(BenchContext& context, FloorCall& floor, const CallCase& c);

}  // namespace kelvbench
