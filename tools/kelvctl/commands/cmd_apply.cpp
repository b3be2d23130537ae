// kelvctl apply: the ramp KELVAPI computes for a panel at a temperature,
// programmed on a real display and read back; --reset puts back the ramp
// the display had before the first apply.
#include <cmath>
#include <optional>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/gamma_state.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/library_ramp.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/panel/panel_source.h"

namespace kelvctl {

namespace {

const char kHelpHead[] =
    "usage: kelvctl apply --kelvin K (--panel FILE | --panel-edid FILE|auto | --panel-icc PROFILE)\n"
    "                     [--vendor win|cui|amd|nv|igcl] [--output NAME] [--json]\n"
    "       kelvctl apply --reset [--output NAME] [--json]\n"
    "\n"
    "Computes the ramp through KELVAPI (mode 2, identity input, no gamut) and programs it as the\n"
    "gamma ramp of a display: on Linux the X11 RandR gamma of the output's CRTC (resampled when\n"
    "its gamma size is not 256), on Windows SetDeviceGammaRamp on the display's device context.\n"
    "The ramp is read back and compared. The display's ramp before the first apply is kept in\n"
    "the user's state folder; --reset puts it back (the identity when none was kept).\n"
    "\n"
    "  --kelvin K      the colour temperature\n";
const char kHelpTail[] =
    "  --vendor V      the export whose ramp is applied (default win; qcom's tables are linear\n"
    "                  light, not a gamma ramp)\n"
    "  --output NAME   the display output (X11 RandR output name, Windows \\\\.\\DISPLAYn); default\n"
    "                  the primary one ('kelvctl panels' lists them)\n"
    "  --reset         put back the ramp saved before the first apply\n"
    "  --json          print the result as one JSON document\n"
    "\n"
    "Exit code: 0 applied and read back, 1 the library returned another status (the display is\n"
    "left alone), 2 bad command line, 3 bad input file, 4 library not loadable, 6 the display\n"
    "refused or read back a different ramp.\n"
    "\n"
    "Example:\n"
    "  kelvctl apply --kelvin 4500 --panel-edid auto    (then: kelvctl apply --reset)\n";

// Hardware lookup tables may hold fewer than 16 bits; a read-back within one
// 8-bit step of what was written counts as the same ramp.
constexpr int kReadBackTolerance = 257;

GammaRamp ToGammaRamp(const RampTable& table) {
    GammaRamp ramp;
    for (int c = 0; c < 3; ++c)
        for (double v : table.channel[c]) {
            const double scaled = std::isfinite(v) ? v / table.fullScale * 65535.0 : 0.0;
            ramp.channel[c].push_back(static_cast<uint16_t>(std::lround(std::fmin(65535.0, std::fmax(0.0, scaled)))));
        }
    return ramp;
}

struct ApplyOutcome {
    std::string display;
    std::size_t rampSize = 0;
    int readBackDifference = 0;
    std::string savedFile;
    bool savedNow = false;
    bool restoredSaved = false;
};

// Writes the ramp and reads it back; DisplayError when it does not stick.
int WriteAndCheck(DisplayGamma& display, const GammaRamp& ramp) {
    display.Write(ramp);
    const int difference = MaxGammaDifference(display.Read(), ramp);
    if (difference > kReadBackTolerance)
        throw DisplayError(display.Description() + " reads back a different ramp than was written (largest difference " +
                           std::to_string(difference) + " of 65535)");
    return difference;
}

void PrintOutcome(const ApplyOutcome& outcome, bool json, bool reset, const std::string& what) {
    if (json) {
        Json out;
        out["command"] = "apply";
        out["reset"] = reset;
        out["display"] = outcome.display;
        out["rampSize"] = outcome.rampSize;
        out["readBackDifference"] = outcome.readBackDifference;
        out["savedFile"] = outcome.savedFile;
        out["savedNow"] = outcome.savedNow;
        out["restoredSaved"] = outcome.restoredSaved;
        PrintOut(JsonText(out) + "\n");
        return;
    }
    std::string text = what + " on " + outcome.display + " (" + std::to_string(outcome.rampSize) + " entries)\n";
    text += "read back: the same ramp (largest difference " + std::to_string(outcome.readBackDifference) + " of 65535)\n";
    if (outcome.savedNow) text += "saved the display's previous ramp for --reset: " + outcome.savedFile + "\n";
    PrintOut(text);
}

int Reset(DisplayGamma& display, bool json) {
    ApplyOutcome outcome;
    outcome.display = display.Description();
    outcome.rampSize = display.RampSize();
    outcome.savedFile = SavedGammaPath(display.Key());
    const std::optional<GammaRamp> saved = LoadSavedGamma(outcome.savedFile);
    outcome.restoredSaved = saved.has_value();
    const GammaRamp ramp = saved ? ResampleGammaRamp(*saved, display.RampSize()) : IdentityGammaRamp(display.RampSize());
    outcome.readBackDifference = WriteAndCheck(display, ramp);
    // Only once the display holds it again: the next apply saves anew.
    if (saved) ForgetSavedGamma(outcome.savedFile);
    PrintOutcome(outcome, json, true,
                 saved ? "put back the ramp saved before the first apply (" + outcome.savedFile + ")" : "set the identity ramp (no ramp was saved)");
    return kExitOk;
}

struct ApplyRequest {
    double kelvin = 0.0;
    Vendor vendor = Vendor::Win;
    PanelSource source;
};

ApplyRequest ParseApplyRequest(const Options& options) {
    ApplyRequest request;
    request.kelvin = ParseNumberOption("kelvin", options.Required("kelvin"));
    if (request.kelvin < 1000 || request.kelvin > 25000)
        throw UsageError("--kelvin must be from 1000 to 25000 (what the engine takes), found " + options.Required("kelvin"));
    const std::string vendorFlag = options.Optional("vendor", "win");
    if (!ParseVendor(vendorFlag, request.vendor) || request.vendor == Vendor::Qcom)
        throw UsageError("--vendor must be one of win, cui, amd, nv, igcl (qcom's tables are linear light), found \"" +
                         vendorFlag + "\"");
    request.source = LoadPanelSource(options);
    return request;
}

int Apply(DisplayGamma& display, const ApplyRequest& request, bool json) {
    const Vendor vendor = request.vendor;
    const double kelvin = request.kelvin;
    const PanelSource& source = request.source;
    KelvapiLibrary library;
    PrepareLogFolder();
    const LibraryRamp result = CallRampExport(library, vendor, kelvin, source.panel, false);
    if (result.status != 0) {
        PrintErr("kelvctl: " + std::string(Describe(vendor).exportName) + " " + StatusReport(result.status) +
                 "kelvctl: the display is left alone\n");
        return kExitStatus;
    }

    ApplyOutcome outcome;
    outcome.display = display.Description();
    outcome.rampSize = display.RampSize();
    outcome.savedFile = SavedGammaPath(display.Key());
    // The ramp before the first apply is the one --reset puts back; later
    // applies keep it.
    if (!LoadSavedGamma(outcome.savedFile)) {
        SaveGamma(outcome.savedFile, display.Read());
        outcome.savedNow = true;
    }
    const GammaRamp ramp = ResampleGammaRamp(ToGammaRamp(result.tables.front()), display.RampSize());
    outcome.readBackDifference = WriteAndCheck(display, ramp);
    PrintOutcome(outcome, json, false,
                 "applied " + std::string(Describe(vendor).exportName) + " at " + Format("%g", kelvin) + " K for " +
                     source.panel.name);
    return kExitOk;
}

}  // namespace

int RunApply(const Args& args) {
    std::vector<OptionSpec> specs = {{"kelvin", 1}, {"vendor", 1}, {"output", 1}, {"reset", 0}, {"json", 0}};
    specs.insert(specs.end(), kPanelSourceOptions.begin(), kPanelSourceOptions.end());
    const Options options("apply", args, specs);
    if (options.help()) {
        PrintOut(std::string(kHelpHead) + kPanelSourceHelp + kHelpTail);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl apply --help'");
    const bool reset = options.Has("reset");
    if (reset && (options.Has("kelvin") || options.Has("vendor") || options.Has("panel") || options.Has("panel-edid") ||
                  options.Has("panel-icc")))
        throw UsageError("--reset takes only --output and --json");
    // Bad input is reported before the display is touched.
    const ApplyRequest request = reset ? ApplyRequest() : ParseApplyRequest(options);
    try {
        const std::unique_ptr<DisplayGamma> display = OpenDisplayGamma(options.Optional("output", ""));
        return reset ? Reset(*display, options.Has("json")) : Apply(*display, request, options.Has("json"));
    } catch (const DisplayError& error) {
        PrintErr(std::string("kelvctl: error: ") + error.what() + "\n");
        return kExitDisplay;
    }
}

}  // namespace kelvctl
