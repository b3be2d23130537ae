// The engine's main call (colour temperature into the area of the block's
// VendorCode), the init gain before it, and the factory mode, on a
// measured-looking panel; and the main call beside a minimal implementation
// of the same area, timed in the same loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "colorimetry/white_locus.h"
#include "kelvapi.h"
#include "siblings/ravolumora/ravolumora.h"

extern "C" int32_t KELVAPI_CALL KELVAPI(int32_t mode, EngineBlock* block);
extern "C" int32_t KELVAPI_CALL KELVAPI_GV(int32_t mode, EngineBlock* block, void* gvData);

namespace {

std::unique_ptr<EngineBlock> LaptopBlock(double kelvin, int32_t vendorCode = KELVAPI_VENDOR_WIN) {
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0, sizeof(EngineBlock));
    // X, Y, Z of red, green, blue, white in cd/m².
    const double xyz[12] = {89.75, 47.60, 4.10, 83.76, 158.30, 21.34, 37.49, 14.90, 191.84, 208.17, 219.10, 254.20};
    std::memcpy(block->panelXYZ, xyz, sizeof(xyz));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            block->inputRamp[c][i] = static_cast<uint16_t>(257 * i);
            block->factoryRamp[c][i] = static_cast<uint16_t>(256 * i);
        }
    block->Interval = kelvin;
    block->index = kelvin * 0.25;
    block->RDLevels = 5.0;
    block->lutDcModeScale = 1.0;
    block->VendorCode = vendorCode;
    return block;
}

// ---- The least maths of a main call, written apart from the engine ---------
// The panel's RGB-to-XYZ matrix from the four chromaticities and the gains
// for a fixed target white (two 3x3 solves), then the one area the caller
// reads with the sRGB curve: each input decoded once for all three channels,
// each output encoded once.
namespace minimal {

double Det(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void Solve(const double m[9], const double b[3], double x[3]) {
    const double d = Det(m);
    for (int c = 0; c < 3; ++c) {
        double mc[9];
        std::memcpy(mc, m, sizeof(mc));
        for (int r = 0; r < 3; ++r) mc[3 * r + c] = b[r];
        x[c] = Det(mc) / d;
    }
}

double Decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Encode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

// Gains, largest 1, that put the panel of panelXyz on the white (x, y).
void Gains(const double* panelXyz, double x, double y, double gains[3]) {
    double unit[9];
    for (int c = 0; c < 3; ++c) {
        const double* p = panelXyz + 3 * c;
        unit[c] = p[0] / p[1];
        unit[3 + c] = 1.0;
        unit[6 + c] = p[2] / p[1];
    }
    const double* w = panelXyz + 9;
    const double white[3] = {w[0] / w[1], 1.0, w[2] / w[1]};
    double share[3];
    Solve(unit, white, share);
    double npm[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) npm[3 * r + c] = unit[3 * r + c] * share[c];
    const double target[3] = {x / y, 1.0, (1 - x - y) / y};
    Solve(npm, target, gains);
    const double largest = std::max(gains[0], std::max(gains[1], gains[2]));
    for (int c = 0; c < 3; ++c) gains[c] = std::max(gains[c], 0.0) / largest;
}

// 256 entries of 16-bit ramp (or doubles), inputs i / 255.
template <typename Out, typename Store>
void Area256(const double gains[3], Out (&out)[3][256], Store store) {
    for (int i = 0; i < 256; ++i) {
        const double linear = Decode(i / 255.0);
        for (int c = 0; c < 3; ++c) out[c][i] = store(Encode(gains[c] * linear));
    }
}

// The NV tables: the curve on 1024 levels, and the same again for an identity host ramp.
void NvTables(const double gains[3], float (&first)[1024][3], float (&second)[1024][3]) {
    for (int j = 0; j < 1024; ++j) {
        const double linear = Decode(j / 1023.0);
        for (int c = 0; c < 3; ++c) second[j][c] = static_cast<float>(Encode(gains[c] * linear));
    }
    std::memcpy(first, second, sizeof(second));
}

void MainCall(EngineBlock& block, double x, double y) {
    double gains[3];
    Gains(block.panelXYZ, x, y, gains);
    switch (block.VendorCode) {
        case KELVAPI_VENDOR_IGCL: Area256(gains, block.igclRamp, [](double v) { return v; }); break;
        case KELVAPI_VENDOR_NV: NvTables(gains, block.nvTable1, block.nvTable2); break;
        default:
            Area256(gains, block.outputRamp,
                    [](double v) { return static_cast<uint16_t>(std::lround(std::min(std::max(v, 0.0), 1.0) * 65535.0)); });
    }
}

}  // namespace minimal

// The engine's main call at 3400 K and the minimal one for the same area,
// alternately in one loop: ours_us, minimal_us and their ratio.
void MainCallBesideMinimal(benchmark::State& state) {
    const int32_t vendorCode = static_cast<int32_t>(state.range(0));
    auto ours = LaptopBlock(3400, vendorCode);
    auto least = LaptopBlock(3400, vendorCode);
    if (KELVAPI(LUMORA_MODE_INIT_GAIN, ours.get()) != 0) state.SkipWithError("init gain refused");
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, leastTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_TEMPERATURE, ours.get()));
        benchmark::ClobberMemory();
        const Clock::time_point middle = Clock::now();
        minimal::MainCall(*least, 0.4053, 0.3907);  // about 3400 K
        benchmark::ClobberMemory();
        leastTime += Clock::now() - middle;
        oursTime += middle - start;
    }
    const double n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / n;
    const double leastUs = std::chrono::duration<double, std::micro>(leastTime).count() / n;
    state.counters["ours_us"] = oursUs;
    state.counters["minimal_us"] = leastUs;
    state.counters["ratio"] = oursUs / leastUs;
}
BENCHMARK(MainCallBesideMinimal)->ArgName("VendorCode")->Arg(KELVAPI_VENDOR_WIN)->Arg(KELVAPI_VENDOR_IGCL)->Arg(KELVAPI_VENDOR_NV);

// ---- A table ramp, as Redshift describes its own ------------------------------
// White points (RGB multipliers) tabulated every 100 K from 1000 K to
// 25100 K, the two around the temperature interpolated linearly, then each
// of the 3 x 256 entries of the identity ramp set to
// pow(i / 256 * white[c], 1 / gamma) on the 16-bit scale: one pow per entry.
namespace table_ramp {

constexpr int kFirstKelvin = 1000;
constexpr int kStepKelvin = 100;
constexpr int kEntries = 242;  // 1000 .. 25100 K

struct WhiteTable {
    double rgb[kEntries][3];
};

// Filled once, outside the timing: the gains that put the laptop panel on
// each temperature's Planckian white (what such a table holds for a panel).
const WhiteTable& Whites() {
    static const WhiteTable table = [] {
        WhiteTable t{};
        auto block = LaptopBlock(6500);
        for (int k = 0; k < kEntries; ++k) {
            const kelvapi::colour3::Chromaticity c = kelvapi::colour3::PlanckianChromaticity(kFirstKelvin + kStepKelvin * k);
            minimal::Gains(block->panelXYZ, c.x, c.y, t.rgb[k]);
        }
        return t;
    }();
    return table;
}

void Fill(const WhiteTable& table, double kelvin, double gamma, uint16_t (&ramp)[3][256]) {
    const double position = (kelvin - kFirstKelvin) / kStepKelvin;
    const int lower = std::min(std::max(static_cast<int>(position), 0), kEntries - 2);
    const double alpha = position - lower;
    double white[3];
    for (int c = 0; c < 3; ++c) white[c] = (1.0 - alpha) * table.rgb[lower][c] + alpha * table.rgb[lower + 1][c];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ramp[c][i] = static_cast<uint16_t>(std::pow(i / 256.0 * white[c], 1.0 / gamma) * 65536.0);
}

}  // namespace table_ramp

// What one ramp export asks of the engine (the init gain, then the main
// call at 3400 K) beside the table ramp of the same 3 x 256 entries,
// alternately in one loop: ours_us, table_us and their ratio.
void InitGainAndMainCallBesideTableRamp(benchmark::State& state) {
    auto block = LaptopBlock(3400);
    const table_ramp::WhiteTable& whites = table_ramp::Whites();
    uint16_t ramp[3][256];
    // Read at run time, as the table ramp reads its setting, so the
    // compiler cannot fold the pow away.
    volatile double gammaSetting = 1.0;
    const double gamma = gammaSetting;
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, tableTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const Clock::time_point start = Clock::now();
            if ((turn == 0) == oursFirst) {
                benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_INIT_GAIN, block.get()));
                benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_TEMPERATURE, block.get()));
                benchmark::ClobberMemory();
                oursTime += Clock::now() - start;
            } else {
                table_ramp::Fill(whites, 3400.0, gamma, ramp);
                benchmark::DoNotOptimize(ramp);
                benchmark::ClobberMemory();
                tableTime += Clock::now() - start;
            }
        }
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / n;
    const double tableUs = std::chrono::duration<double, std::micro>(tableTime).count() / n;
    state.counters["ours_us"] = oursUs;
    state.counters["table_us"] = tableUs;
    state.counters["ratio"] = oursUs / tableUs;
}
BENCHMARK(InitGainAndMainCallBesideTableRamp);

void MainCallTemperature(benchmark::State& state) {
    auto block = LaptopBlock(static_cast<double>(state.range(0)));
    if (KELVAPI(LUMORA_MODE_INIT_GAIN, block.get()) != 0) state.SkipWithError("init gain refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_TEMPERATURE, block.get()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MainCallTemperature)->Arg(1900)->Arg(3400)->Arg(6500)->Arg(9300);

void MainCallGvGains(benchmark::State& state) {
    auto block = LaptopBlock(4500);
    LumoraGvGains gv{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 0.9, 0.8}};
    if (KELVAPI(LUMORA_MODE_INIT_GAIN, block.get()) != 0) state.SkipWithError("init gain refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(KELVAPI_GV(LUMORA_MODE_GV_TEMPERATURE, block.get(), &gv));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MainCallGvGains);

// What one ramp export asks of the engine: the init gain, then the main call.
void InitGainThenMainCall(benchmark::State& state) {
    auto block = LaptopBlock(3400);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_INIT_GAIN, block.get()));
        benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_TEMPERATURE, block.get()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(InitGainThenMainCall);

void FactoryMode(benchmark::State& state) {
    auto block = LaptopBlock(1.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KELVAPI(LUMORA_MODE_FACTORY, block.get()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FactoryMode);

}  // namespace
