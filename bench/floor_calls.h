// The floor of an export call: only the operating-system work the call has
// to do by its contract, with none of the library's own logic in between.
// Timing it beside the real call shows what the library adds on top.
#pragma once

#include <string>
#include <vector>

namespace kelvbench {

// How much of each mandated operation one call makes. Counted per case
// from a real call (see bench_cases.cpp), so the floor follows the library.
struct FloorCounts {
    int librarySetLoads = 0;    // each: load the three siblings by full path
    int librarySetUnloads = 0;  // each: release the three siblings once
    int logTruncates = 0;       // open the log for writing (truncate) and close it
    int logRecords = 0;         // each: time stamp, open for appending, one write, close
    int permissionChanges = 0;  // each: the log's permission change as the library makes it: existence
                                // test, open, read its mode (DACL), change it when not yet granted, close
    int headerReads = 0;        // each: open the profile, read its 128-byte header, find its size, close
    int profileOpenTests = 0;   // each: open the profile for reading, close (the gamut stage's first check)
    int profileTableReads = 0;  // each: open the profile, read its header and tag table, close (PreOpenICM)
    int outputLines = 0;        // each: one line to standard output, flushed
};

std::string Describe(const FloorCounts& counts);

class FloorCall {
public:
    FloorCall(std::string installFolder, std::string logPath);

    // One floor call. profilePath is read by the header reads only.
    void Run(const FloorCounts& counts, const std::string& profilePath);

    // The pieces, for timing them apart.
    void LoadAndUnloadSiblings(int loads, int unloads);
    void TruncateLog();
    void AppendLogRecord();
    // The existence test the interface describes before each record (an
    // open for reading and a close). The library folds it into its own open,
    // so the floor leaves it out; it is timed apart for the old figures.
    void TestLogExists();
    void ChangePermission();
    static void PrintOutputLine();
    static void TestProfileOpens(const std::string& profilePath);
    static void ReadTagTable(const std::string& profilePath);
#if defined(_WIN32)
    // The permission change as a started icacls, for timing the plain call
    // as it was before the change was made in process.
    void StartIcacls();
#endif
    static void ReadHeader(const std::string& profilePath);

private:
    std::vector<std::string> siblingPaths_;
    std::string logPath_;
};

}  // namespace kelvbench
