// The two exports of the engine: mode dispatch, the init gain's prepared
// record, and the gains for each mode. Every input is checked before the
// first byte of the block is written, so a refused call leaves the block as
// it was.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/panel.h"
#include "siblings/ravolumora/ravolumora.h"
#include "siblings/ravolumora/reachable_white.h"
#include "siblings/ravolumora/result_areas.h"
#include "siblings/ravolumora/white_locus.h"

#if defined(_WIN32)
#define LUMORA_EXPORT extern "C" __declspec(dllexport)
#else
#define LUMORA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace lumora {
namespace {

constexpr Vec3 kUnitGains{1.0, 1.0, 1.0};
constexpr uint32_t kKnownOptions = LUMORA_OPTION_RELATIVE | LUMORA_OPTION_PANEL_GAMMA;

uint64_t Fnv1a(uint64_t hash, const void* data, std::size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Ties the record to the panel it was made for and catches a damaged record.
uint64_t Seal(const EngineBlock& block, const LumoraPrepared& prepared) {
    uint64_t hash = Fnv1a(14695981039346656037ull, block.panelXYZ, sizeof(block.panelXYZ));
    hash = Fnv1a(hash, &prepared.gamutFlag, sizeof(prepared.gamutFlag));
    hash = Fnv1a(hash, prepared.rgbToXyz, sizeof(prepared.rgbToXyz));
    return Fnv1a(hash, prepared.neutralXy, sizeof(prepared.neutralXy));
}

Chromaticity NeutralFor(uint32_t gamutFlag) { return gamutFlag != 0 ? kDciWhite : kD65; }

// A prepared record that belongs to this block's panel, or false.
bool ReadPrepared(const EngineBlock& block, LumoraPrepared& prepared, Panel& panel) {
    std::memcpy(&prepared, block.reserved2, sizeof(prepared));
    if (prepared.tag != LUMORA_PREPARED_TAG || prepared.seal != Seal(block, prepared)) return false;
    if (prepared.gamutFlag != 0 && prepared.gamutFlag != LUMORA_FLAG_DCI_NEUTRAL) return false;
    const Chromaticity neutral = NeutralFor(prepared.gamutFlag);
    if (prepared.neutralXy[0] != neutral.x || prepared.neutralXy[1] != neutral.y) return false;
    Mat3 matrix{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) matrix[r][c] = prepared.rgbToXyz[3 * r + c];
    return PanelFromMatrix(matrix, block.panelXYZ[10], panel);
}

void WritePrepared(EngineBlock& block, const Panel& panel, uint32_t gamutFlag) {
    LumoraPrepared prepared{};
    prepared.tag = LUMORA_PREPARED_TAG;
    prepared.gamutFlag = gamutFlag;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) prepared.rgbToXyz[3 * r + c] = panel.rgbToXyz[r][c];
    const Chromaticity neutral = NeutralFor(gamutFlag);
    prepared.neutralXy[0] = neutral.x;
    prepared.neutralXy[1] = neutral.y;
    prepared.seal = Seal(block, prepared);
    std::memcpy(block.reserved2, &prepared, sizeof(prepared));
}

// lutDcModeScale: (0, 1] scales, above 1 is full brightness; 0, negative,
// NaN or infinite is refused.
bool BrightnessScale(double value, double& scale) {
    if (!std::isfinite(value) || !(value > 0.0)) return false;
    scale = value < 1.0 ? value : 1.0;
    return true;
}

// engineFlag: no unknown bit; with LUMORA_OPTION_PANEL_GAMMA, engineValue1
// is the panel's gamma as an IEEE double in 1.0..4.0 (NaN fails the test).
int32_t ReadTransfer(const EngineBlock& block, Transfer& transfer) {
    if ((block.engineFlag & ~kKnownOptions) != 0) return LUMORA_ERR_BAD_OPTION;
    if ((block.engineFlag & LUMORA_OPTION_PANEL_GAMMA) == 0) return LUMORA_OK;
    double gamma = 0.0;
    static_assert(sizeof(gamma) == sizeof(block.engineValue1), "engineValue1 holds a double");
    std::memcpy(&gamma, &block.engineValue1, sizeof(gamma));
    if (!(gamma >= LUMORA_GAMMA_MIN && gamma <= LUMORA_GAMMA_MAX)) return LUMORA_ERR_BAD_TRANSFER;
    transfer.gamma = gamma;
    return LUMORA_OK;
}

bool ValidGvGains(const void* gvData, Vec3& gains) {
    if (gvData == nullptr) return false;
    // The tag and size first, so a record of another kind is not read past its end.
    uint32_t head[2] = {};
    std::memcpy(head, gvData, sizeof(head));
    if (head[0] != LUMORA_GV_TAG || head[1] != sizeof(LumoraGvGains)) return false;
    LumoraGvGains record{};
    std::memcpy(&record, gvData, sizeof(record));
    for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(record.gain[c]) || record.gain[c] < 0.0 || record.gain[c] > 1.0) return false;
        gains[c] = record.gain[c];
    }
    return true;
}

int32_t InitGain(EngineBlock& block, uint32_t gamutFlag) {
    Panel panel{};
    if (!BuildPanel(block.panelXYZ, panel)) return LUMORA_ERR_BAD_PRIMARIES;
    // Until a main call runs, the result is the host's own ramp, unchanged.
    // The areas first: their work area is allocated before the first write.
    WriteResultAreas(block, panel, Curves{kUnitGains, Transfer{}}, block.inputRamp);
    WritePrepared(block, panel, gamutFlag);
    return LUMORA_OK;
}

// mode: 2, 7 or 8. gamutFlag: the 0x80 of a KELVAPI main call; gvData
// (GV calls only) carries user gains, and the flag is then the init gain's.
int32_t MainCall(EngineBlock& block, int32_t mode, const uint32_t* gamutFlag, const void* gvData, bool gv) {
    Transfer transfer;
    const int32_t option = ReadTransfer(block, transfer);
    if (option != LUMORA_OK) return option;
    LumoraPrepared prepared{};
    Panel panel{};
    if (!ReadPrepared(block, prepared, panel)) return LUMORA_ERR_NOT_PREPARED;
    if (gamutFlag != nullptr && *gamutFlag != prepared.gamutFlag) return LUMORA_ERR_GAMUT_FLAG_MISMATCH;
    Vec3 user = kUnitGains;
    if (gv && !ValidGvGains(gvData, user)) return LUMORA_ERR_BAD_GV_DATA;
    if (mode == LUMORA_MODE_TEMPERATURE && !(std::isfinite(block.Interval) && block.Interval > 0.0))
        return LUMORA_ERR_BAD_TEMPERATURE;
    double scale = 1.0;
    if (!BrightnessScale(block.lutDcModeScale, scale)) return LUMORA_ERR_BAD_SCALE;

    Vec3 gains = kUnitGains;
    if (mode != LUMORA_MODE_NATIVE_WHITE) {
        // A temperature is its own chromaticity, whatever the neutral; the
        // scale's own neutral, 6500 K, is D65. Relative mode maps the white
        // the target is measured from onto the panel's native white.
        Vec3 target = XyzFromChromaticity(NeutralFor(prepared.gamutFlag));
        Vec3 reference = target;
        if (mode == LUMORA_MODE_TEMPERATURE) {
            target = XyzFromChromaticity(WhiteForTemperature(block.Interval));
            reference = XyzFromChromaticity(kD65);
        }
        if ((block.engineFlag & LUMORA_OPTION_RELATIVE) != 0) target = BradfordAdapt(target, reference, panel.nativeWhite);
        gains = GainsForTarget(panel, target);
    }
    for (int c = 0; c < 3; ++c) gains[c] *= user[c] * scale;
    WriteResultAreas(block, panel, Curves{gains, transfer}, block.inputRamp);
    return LUMORA_OK;
}

int32_t Factory(EngineBlock& block) {
    Panel panel{};
    if (!BuildPanel(block.panelXYZ, panel)) return LUMORA_ERR_BAD_PRIMARIES;
    const Vec3 gains = GainsForTarget(panel, XyzFromChromaticity(kD65));
    WriteResultAreas(block, panel, Curves{gains, Transfer{}}, block.factoryRamp);
    return LUMORA_OK;
}

int32_t Kelvapi(int32_t mode, EngineBlock* block) {
    if (block == nullptr) return LUMORA_ERR_NULL_BLOCK;
    if (mode == LUMORA_MODE_FACTORY) return Factory(*block);
    const uint32_t flag = static_cast<uint32_t>(mode) & LUMORA_FLAG_DCI_NEUTRAL;
    switch (mode & ~LUMORA_FLAG_DCI_NEUTRAL) {
        case LUMORA_MODE_INIT_GAIN:
            return InitGain(*block, flag);
        case LUMORA_MODE_TEMPERATURE:
        case LUMORA_MODE_NEUTRAL_WHITE:
        case LUMORA_MODE_NATIVE_WHITE:
            return MainCall(*block, mode & ~LUMORA_FLAG_DCI_NEUTRAL, &flag, nullptr, false);
        default:
            return LUMORA_ERR_UNKNOWN_MODE;
    }
}

int32_t KelvapiGv(int32_t mode, EngineBlock* block, const void* gvData) {
    if (block == nullptr) return LUMORA_ERR_NULL_BLOCK;
    switch (mode) {
        case LUMORA_MODE_GV_TEMPERATURE:
        case LUMORA_MODE_GV_NEUTRAL_WHITE:
        case LUMORA_MODE_GV_NATIVE_WHITE:
            return MainCall(*block, mode & ~LUMORA_MODE_GV_BIT, nullptr, gvData, true);
        default:
            return LUMORA_ERR_UNKNOWN_MODE;
    }
}

}  // namespace
}  // namespace lumora

LUMORA_EXPORT int32_t KELVAPI_CALL KELVAPI(int32_t mode, EngineBlock* block) {
    try {
        return lumora::Kelvapi(mode, block);
    } catch (...) {
        return LUMORA_ERR_INTERNAL;
    }
}

LUMORA_EXPORT int32_t KELVAPI_CALL KELVAPI_GV(int32_t mode, EngineBlock* block, void* gvData) {
    try {
        return lumora::KelvapiGv(mode, block, gvData);
    } catch (...) {
        return LUMORA_ERR_INTERNAL;
    }
}

// The exports have exactly the types that ravolumora.h gives callers.
static_assert(std::is_same<decltype(&KELVAPI), LumoraEngineFn>::value, "KELVAPI type");
static_assert(std::is_same<decltype(&KELVAPI_GV), LumoraEngineGvFn>::value, "KELVAPI_GV type");
static_assert(kelvapi::colour3::kMinKelvin == LUMORA_KELVIN_MIN && kelvapi::colour3::kMaxKelvin == LUMORA_KELVIN_MAX &&
                  kelvapi::colour3::kNeutralKelvin == LUMORA_KELVIN_NEUTRAL,
              "the shared locus clamps and anchors where the engine's interface says");
