#include "engine_harness.h"

#include <cmath>
#include <cstring>

#include "support/scratch_install.h"

namespace lumora_test {

namespace {
double Det3(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Cramer's rule.
std::array<double, 3> Solve(const double m[9], const double b[3]) {
    const double d = Det3(m);
    std::array<double, 3> x{};
    for (int c = 0; c < 3; ++c) {
        double mc[9];
        std::memcpy(mc, m, sizeof(mc));
        for (int r = 0; r < 3; ++r) mc[3 * r + c] = b[r];
        x[c] = Det3(mc) / d;
    }
    return x;
}
}  // namespace

const TestPanel& SrgbPanel() {
    static const TestPanel p{"sRGB", {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}, {0, 0, 0, 80.0}};
    return p;
}
const TestPanel& DisplayP3Panel() {
    static const TestPanel p{"DisplayP3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290},
                             {0, 0, 0, 500.0}};
    return p;
}
const TestPanel& LaptopPanel() {
    static const TestPanel p{"Laptop", {0.6345, 0.3365}, {0.3180, 0.6010}, {0.1535, 0.0610}, {0.3055, 0.3215},
                             {47.6, 158.3, 14.9, 219.1}};
    return p;
}
const TestPanel& DciP3Panel() {
    static const TestPanel p{"DCIP3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}, {0, 0, 0, 48.0}};
    return p;
}

std::array<double, 9> RgbToXyz(const TestPanel& panel) {
    const Xy prim[3] = {panel.red, panel.green, panel.blue};
    double p[9];
    for (int c = 0; c < 3; ++c) {
        p[c] = prim[c].x / prim[c].y;
        p[3 + c] = 1.0;
        p[6 + c] = (1.0 - prim[c].x - prim[c].y) / prim[c].y;
    }
    const double w[3] = {panel.white.x / panel.white.y, 1.0, (1.0 - panel.white.x - panel.white.y) / panel.white.y};
    const std::array<double, 3> share = Solve(p, w);
    std::array<double, 9> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[3 * r + c] = p[3 * r + c] * share[c];
    return m;
}

std::array<double, 12> PanelXyz(const TestPanel& panel) {
    std::array<double, 12> xyz{};
    const std::array<double, 9> m = RgbToXyz(panel);
    const Xy prim[3] = {panel.red, panel.green, panel.blue};
    const double white = panel.luminance[3];
    for (int c = 0; c < 3; ++c) {
        const double y = panel.luminance[c] > 0.0 ? panel.luminance[c] : m[3 + c] * white;
        xyz[3 * c] = prim[c].x / prim[c].y * y;
        xyz[3 * c + 1] = y;
        xyz[3 * c + 2] = (1.0 - prim[c].x - prim[c].y) / prim[c].y * y;
    }
    xyz[9] = panel.white.x / panel.white.y * white;
    xyz[10] = white;
    xyz[11] = (1.0 - panel.white.x - panel.white.y) / panel.white.y * white;
    return xyz;
}

std::unique_ptr<EngineBlock> MakeBlock(const TestPanel& panel, double kelvin, int32_t vendorCode) {
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0, sizeof(EngineBlock));
    const std::array<double, 12> xyz = PanelXyz(panel);
    std::memcpy(block->panelXYZ, xyz.data(), sizeof(block->panelXYZ));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) block->inputRamp[c][i] = static_cast<uint16_t>(257 * i);
    block->Interval = kelvin;
    block->index = kelvin * 0.25;
    block->RDLevels = 5.0;
    block->lutDcModeScale = 1.0;
    block->VendorCode = vendorCode;
    return block;
}

Engine& Engine::Get() {
    static Engine engine;
    return engine;
}

Engine::Engine()
    : module_(std::make_unique<kelvapi::test::HostModule>(kelvapi::test::BinFolder() /
                                                         kelvapi::test::ModuleFileName("RavoLumora"))) {
    kelvapi_ = module_->Get<LumoraEngineFn>("KELVAPI");
    kelvapiGv_ = module_->Get<LumoraEngineGvFn>("KELVAPI_GV");
}

int32_t Engine::InitAndRun(int32_t mode, EngineBlock* block, int32_t gamutFlag) const {
    const int32_t init = Call(gamutFlag | LUMORA_MODE_INIT_GAIN, block);
    if (init != 0) return init;
    return Call(gamutFlag | mode, block);
}

int32_t Engine::InitAndRunEveryArea(int32_t mode, EngineBlock* block, int32_t gamutFlag) const {
    return EveryArea(block, [&](EngineBlock* b) { return InitAndRun(mode, b, gamutFlag); });
}

int32_t EveryArea(EngineBlock* block, const std::function<int32_t(EngineBlock*)>& call) {
    const int32_t codes[3] = {KELVAPI_VENDOR_WIN, KELVAPI_VENDOR_IGCL, KELVAPI_VENDOR_NV};
    std::unique_ptr<EngineBlock> runs[3];
    for (int k = 0; k < 3; ++k) {
        runs[k] = std::make_unique<EngineBlock>();
        std::memcpy(runs[k].get(), block, sizeof(EngineBlock));
        runs[k]->VendorCode = codes[k];
        const int32_t status = call(runs[k].get());
        if (status != 0) return status;
    }
    const int32_t vendorCode = block->VendorCode;
    std::memcpy(block, runs[0].get(), sizeof(EngineBlock));
    std::memcpy(block->igclRamp, runs[1]->igclRamp, sizeof(block->igclRamp));
    std::memcpy(block->nvTable1, runs[2]->nvTable1, sizeof(block->nvTable1));
    std::memcpy(block->nvTable2, runs[2]->nvTable2, sizeof(block->nvTable2));
    block->VendorCode = vendorCode;
    return 0;
}

Xy KrystekPlanckian(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                     (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                     (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return Xy{3 * u / (2 * u - 8 * v + 4), 2 * v / (2 * u - 8 * v + 4)};
}

Xy CieDaylight(double t) {
    const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                               : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    return Xy{x, -3.000 * x * x + 2.870 * x - 0.275};
}

Xy ChromaticityOf(const double* xyz) {
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return Xy{xyz[0] / sum, xyz[1] / sum};
}

double SrgbEncode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

std::array<double, 3> GainsFromAdjusted(const TestPanel& panel, const EngineBlock& block) {
    const std::array<double, 9> m = RgbToXyz(panel);
    std::array<double, 3> g{};
    for (int c = 0; c < 3; ++c) g[c] = block.adjustedXYZ[3 * c + 1] / (m[3 + c] * panel.luminance[3]);
    return g;
}

}  // namespace lumora_test
