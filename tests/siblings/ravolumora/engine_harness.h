// Loads the built engine library by path and builds blocks the way KELVAPI
// does, with panels from chromaticities computed independently of the engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "kelvapi.h"
#include "siblings/ravolumora/ravolumora.h"
#include "support/host_module.h"

namespace lumora_test {

struct Xy {
    double x;
    double y;
};

struct TestPanel {
    const char* name;
    Xy red, green, blue, white;
    // Luminances (cd/m²) of red, green, blue and white. An ideal panel has
    // 0 for the primaries: they follow from the chromaticities and add up to
    // the white. A measured panel's need not.
    std::array<double, 4> luminance;
};

const TestPanel& SrgbPanel();
const TestPanel& DisplayP3Panel();
const TestPanel& LaptopPanel();     // white near 7000 K, primaries short of sRGB
const TestPanel& DciP3Panel();      // DCI primaries and DCI white

// Twelve doubles X, Y, Z of red, green, blue, white.
std::array<double, 12> PanelXyz(const TestPanel& panel);

// The block KELVAPI's block builder makes: identity input ramp (257 * i),
// RDLevels 5, Interval = kelvin, index = kelvin / 4, lutDcModeScale 1.
std::unique_ptr<EngineBlock> MakeBlock(const TestPanel& panel, double kelvin, int32_t vendorCode = KELVAPI_VENDOR_WIN);

// The engine module, loaded once per test program from the bin folder.
class Engine {
public:
    static Engine& Get();
    bool loaded() const { return kelvapi_ != nullptr && kelvapiGv_ != nullptr; }
    int32_t Call(int32_t mode, EngineBlock* block) const { return kelvapi_(mode, block); }
    int32_t CallGv(int32_t mode, EngineBlock* block, void* gv) const { return kelvapiGv_(mode, block, gv); }
    // Init gain with gamutFlag | 1, then the main call with gamutFlag | mode.
    int32_t InitAndRun(int32_t mode, EngineBlock* block, int32_t gamutFlag = 0) const;
    // The same, gathered from every area (see EveryArea).
    int32_t InitAndRunEveryArea(int32_t mode, EngineBlock* block, int32_t gamutFlag = 0) const;

private:
    Engine();
    std::unique_ptr<kelvapi::test::HostModule> module_;
    LumoraEngineFn kelvapi_ = nullptr;
    LumoraEngineGvFn kelvapiGv_ = nullptr;
};

// The engine fills only the area of the block's VendorCode. This runs `call`
// on a copy of the block for each code that owns an area (WIN: outputRamp,
// IGCL: igclRamp, NV: both tables) and gathers the three areas into the
// block, the rest from the WIN run, so that one block shows every area. The
// block's VendorCode comes back as it was. Returns the first non-zero status.
int32_t EveryArea(EngineBlock* block, const std::function<int32_t(EngineBlock*)>& call);

// Colorimetry of the reference texts, written out here so the tests do not
// share the engine's code.
Xy KrystekPlanckian(double kelvin);
Xy CieDaylight(double kelvin);
Xy ChromaticityOf(const double* xyz);
double SrgbEncode(double linear);
// The panel's white-normalised RGB-to-XYZ matrix, row-major.
std::array<double, 9> RgbToXyz(const TestPanel& panel);
// The linear gains the engine applied, read back from adjustedXYZ.
std::array<double, 3> GainsFromAdjusted(const TestPanel& panel, const EngineBlock& block);

}  // namespace lumora_test
