#include "plain_call_extras.h"

#include "least_maths.h"

#include <cstdio>
#include <memory>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelvbench {

namespace {

struct OldLogSize {
    const char* label;
    std::size_t bytes;
};
const OldLogSize kOldLogs[] = {{"1MB", std::size_t{1} << 20}, {"16MB", std::size_t{16} << 20}};

// A log as a long run of CreateGamutMapping calls (which append without
// truncating) leaves it: written and on disk, so its blocks are allocated.
void PlantOldLog(const std::string& path, std::size_t bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    const std::string line = "[2026-12-31 10:00:00] Gamut icm path : /a/typical/profile/path.icc\n";
    std::string chunk;
    while (chunk.size() < (std::size_t{1} << 20)) chunk += line;
    chunk.resize(std::size_t{1} << 20);
    for (std::size_t written = 0; written < bytes; written += chunk.size())
        std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::fflush(file);
#if defined(_WIN32)
    _commit(_fileno(file));
#else
    fsync(fileno(file));
#endif
    std::fclose(file);
}

bool Find(const Timings& timings, const std::string& name, double& ns) {
    const auto it = timings.find(name);
    if (it == timings.end() || !(it->second > 0.0)) return false;
    ns = it->second;
    return true;
}

}  // namespace

std::vector<ExtraBenchmark> PlainCallExtras(BenchContext& context, FloorCall& floor, const CallCase& plainWin) {
    std::vector<ExtraBenchmark> extras;
    const std::string log = context.logPath();
    for (const OldLogSize& size : kOldLogs) {
        const std::size_t bytes = size.bytes;
        const auto plant = [log, bytes] { PlantOldLog(log, bytes); };
        extras.push_back({std::string("floor-piece/log-truncate/") + size.label, plant, [&floor] {
                              floor.TruncateLog();
                              return true;
                          }});
        extras.push_back({std::string("ours/WIN/none/old-log-") + size.label, plant,
                          [&context, &plainWin] { return context.Run(plainWin) == 0; }});
    }
    for (ResultArea area : {ResultArea::Ramp16, ResultArea::IgclDoubles, ResultArea::NvTables}) {
        extras.push_back({LeastMathsName(area), nullptr, [area] {
                              volatile double sink = ComputeLeastMaths(area, kBenchPanelXyz, kBenchKelvin);
                              return sink > 0.0;
                          }});
    }
    extras.push_back({kGamutMatrixName, nullptr, [] {
                          volatile double sink = ComputeGamutMatrix(kBenchPanelXyz);
                          return sink > 0.0;
                      }});
#if defined(_WIN32)
    extras.push_back({"floor-piece/icacls-start", nullptr, [&floor] {
                          floor.StartIcacls();
                          return true;
                      }});
    extras.push_back({"with-icacls/WIN/none", nullptr, [&context, &floor, &plainWin] {
                          const bool ok = context.Run(plainWin) == 0;
                          floor.StartIcacls();
                          return ok;
                      }});
#endif
    return extras;
}

void PrintPlainCallExtras(const Timings& timings) {
    PrintNoGamutBounds(timings);
    double oursPlain = 0.0;
    double floorTruncate = 0.0;
    const bool base =
        Find(timings, "ours/WIN/none", oursPlain) && Find(timings, "floor-piece/log-truncate", floorTruncate);
    std::printf("\n%-10s %22s %24s %12s\n", "old log", "ours: extra per call us", "floor truncate: extra us",
                "ours/floor");
    for (const OldLogSize& size : kOldLogs) {
        double ours = 0.0;
        double floor = 0.0;
        if (!base || !Find(timings, std::string("ours/WIN/none/old-log-") + size.label, ours) ||
            !Find(timings, std::string("floor-piece/log-truncate/") + size.label, floor)) {
            std::printf("%-10s %22s %24s %12s\n", size.label, "-", "-", "-");
            continue;
        }
        const double oursExtra = ours - oursPlain;
        const double floorExtra = floor - floorTruncate;
        std::printf("%-10s %22.1f %24.1f %12.2f\n", size.label, oursExtra / 1000.0, floorExtra / 1000.0,
                    floorExtra > 0.0 ? oursExtra / floorExtra : 0.0);
    }
    double withIcacls = 0.0;
    if (Find(timings, "with-icacls/WIN/none", withIcacls) && oursPlain > 0.0)
        std::printf("\nWIN/none: ours %.1f us, with icacls started %.1f us, ours/with-icacls %.2f\n",
                    oursPlain / 1000.0, withIcacls / 1000.0, oursPlain / withIcacls);
}

}  // namespace kelvbench
