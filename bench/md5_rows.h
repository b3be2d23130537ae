// The MD5 row: the profile library's MD5 (the one its profile IDs use)
// against the fast one of reference_md5.h, on the same buffers.
#pragma once

#include <vector>

#include "bench_report.h"
#include "plain_call_extras.h"

namespace kelvbench {

// "md5/ours/<size>" and "md5/reference/<size>" for a few buffer sizes.
// Throws when the two digests of a buffer differ.
std::vector<ExtraBenchmark> Md5Rows();

// Throughput of each and ours/reference in time (1.00: as fast).
void PrintMd5Table(const Timings& timings);

}  // namespace kelvbench
