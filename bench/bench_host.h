// How the benchmarks reach the library: the tests' scratch install holding
// KELVAPI beside its three real siblings under their real file names, the
// library loaded from there by its full path, as a host loads it.
#pragma once

#include <cstdint>
#include <string>

#include "kelvapi.h"
#include "support/host_module.h"
#include "support/scratch_install.h"

namespace kelvbench {

// The file name of each sibling, in the order the library loads them.
extern const char* const kSiblingBaseNames[3];

// The real siblings, not the test doubles.
kelvapi::test::SiblingChoice RealSiblings();

// The library's exports, looked up once by name; throws std::runtime_error
// when the library did not load or lacks one.
struct KelvapiExports {
    explicit KelvapiExports(const kelvapi::test::HostModule& module);

    KelvapiRampFn ramp[6] = {};  // in the order of kVendorLabels (bench_cases.cpp)
    KelvapiFactoryFn factory = nullptr;
    KelvapiCreateGamutMappingFn createGamutMapping = nullptr;
    KelvapiCheckIcmHeaderFn checkIcmHeader = nullptr;
};

// Empties the file (creating it when missing); setup only, never timed.
bool TruncateFile(const std::string& path);

// Records in a log text, counted by their time stamps: a record without its
// own line end runs on into the next one.
int CountLogRecords(const std::string& logText);
int CountOccurrences(const std::string& text, const std::string& what);

// Runs a benchmark program's main, reporting an exception as its failure.
int GuardedMain(const char* program, int (*body)(int, char**), int argc, char** argv);

}  // namespace kelvbench
