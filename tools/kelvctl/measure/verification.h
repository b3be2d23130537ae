// A verification from colorimeter readings: the patches of a .ti3 (device
// RGB and measured XYZ, as Argyll's dispread writes them) judged against the
// white the engine aims at for a temperature and against the panel's
// transfer curve.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/kelvctl/colour/grey_balance.h"
#include "tools/kelvctl/colour/white_locus.h"
#include "tools/kelvctl/measure/cgats.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

struct Reading {
    std::string id;
    Vec3 rgb{};  // device values, 0 to 1
    Xyz xyz;     // as measured, in the file's scale
};

struct Readings {
    std::vector<Reading> patches;
    std::optional<double> whiteCdm2;  // LUMINANCE_XYZ_CDM2's Y, when the file gives it
};

// The table of the file that has RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z
// (Argyll's names; device values 0 to 100, XYZ scaled so the white has
// Y = 100, or absolute). InputError naming the source when a field is
// missing, a value is not a finite number, an RGB is outside 0 to 100, an
// XYZ is negative, or no patch is the white (RGB 100 100 100) or it is black.
Readings ReadingsFromCgats(const std::vector<CgatsTable>& tables, const std::string& source);

enum class PatchKind { White, Black, Grey, Red, Green, Blue, Other };
const char* PatchKindName(PatchKind kind);

struct PatchResult {
    Reading reading;
    PatchKind kind = PatchKind::Other;
    std::optional<Chromaticity> xy;  // none for a reading of X + Y + Z = 0
    std::optional<CctDuv> cctDuv;    // whites, greys and a black that is not 0
    double relativeLuminance = 0.0;  // Y over the white's Y
    std::optional<double> cdm2;
    // Greys (and the white and black): the balance against the target.
    std::optional<GreyBalance> balance;
    // Greys strictly between black and white: the panel's curve there and
    // the power the reading follows (log Y / log drive).
    std::optional<double> panelLuminance, effectiveGamma;
    std::optional<double> deltaUv;        // the white: to the target; a primary: to the panel's
    std::optional<Chromaticity> panelXy;  // a primary: the panel's own
    std::optional<bool> pass;             // only when judged
};

struct VerifyLimits {
    std::optional<double> uvTolerance;  // judges the white
    double deltaE = 2.0;                // judges each grey, with uvTolerance given
};

struct Verification {
    double kelvin = 0.0;
    TargetWhite target{};
    Xyz white;            // the mean of the white patches
    double whiteDeltaUv = 0;  // that white's distance to the target
    std::vector<PatchResult> patches;
    bool judged = false;
    std::size_t passed = 0, failed = 0;
};

Verification Verify(const Readings& readings, const Panel& panel, double kelvin, const VerifyLimits& limits);

}  // namespace kelvctl
