// The engine's main call (colour temperature into every result area), the
// init gain before it, and the factory mode, on a measured-looking panel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "kelvapi.h"
#include "siblings/ravolumora/ravolumora.h"

extern "C" int32_t KELVAPI_CALL KELVAPI(int32_t mode, EngineBlock* block);
extern "C" int32_t KELVAPI_CALL KELVAPI_GV(int32_t mode, EngineBlock* block, void* gvData);

namespace {

std::unique_ptr<EngineBlock> LaptopBlock(double kelvin) {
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
    block->VendorCode = KELVAPI_VENDOR_WIN;
    return block;
}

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
