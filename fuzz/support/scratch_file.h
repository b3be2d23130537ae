// A private scratch folder for fuzz targets whose code under test takes a
// path: each input is written to a file there before the call. The folder
// is <KELVAPI_FUZZ_SCRATCH or the build's scratch folder>/<target>-<pid>, so
// parallel workers never share a file, and it is removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvfuzz {

// The folder of this process, created on first use; aborts when it cannot
// be created (a fuzz run without it would test nothing).
const std::string& ScratchFolder(const char* target);

// Writes `size` bytes to `path`, replacing the file; aborts on failure.
void WriteScratchFile(const std::string& path, const uint8_t* data, std::size_t size);

// The whole file; aborts when it cannot be read.
std::vector<uint8_t> ReadScratchFile(const std::string& path);

// Names in the scratch folder other than those given (left-over temporary
// files of an edit, for instance).
std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& expected);

// Aborts with a message on stderr; libFuzzer then saves the input.
[[noreturn]] void Fail(const char* what);
inline void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

}  // namespace kelvfuzz
