// kelvctl load-vcgt: a profile's vcgt curves put into a display's gamma
// ramp, as a calibration loader does at login, so that a temperature kept in
// the profile can be put back after a game, a mode change or sleep reset it.
#include <cmath>
#include <memory>
#include <string>

#include "icc/vcgt.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/gamma_state.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/profile/icc_reader.h"

namespace kelvctl {

namespace {

const char kHelp[] =
    "usage: kelvctl load-vcgt PROFILE [--output NAME] [--json]\n"
    "\n"
    "Loads the profile's vcgt tag (table or formula form) into the display's gamma ramp, as the\n"
    "calibration loaders do: on Linux the X11 RandR gamma of the output's CRTC, on Windows\n"
    "SetDeviceGammaRamp. The curves are sampled at the display's gamma size, written and read\n"
    "back. As with apply, the ramp the display had before kelvctl first changed it is kept for\n"
    "'kelvctl apply --reset'.\n"
    "\n"
    "  --output NAME   the display output (X11 RandR output name, Windows \\\\.\\DISPLAYn); default\n"
    "                  the primary one ('kelvctl panels' lists them)\n"
    "  --json          print the result as one JSON document\n"
    "\n"
    "Exit code: 0 loaded and read back, 2 bad command line, 3 the profile is unreadable or has\n"
    "no vcgt kelvctl can decode, 6 the display refused or read back a different ramp.\n"
    "\n"
    "Example:\n"
    "  kelvctl load-vcgt panel.icc --output eDP-1\n";

constexpr int kReadBackTolerance = 257;  // one 8-bit step, as apply allows

kelvapi::icc::VcgtCurves ReadProfileVcgt(const std::string& path) {
    RefuseSpecialFile(path);
    const IccProfile profile = ReadIccProfile(ReadRegularFile(path), path);
    for (const IccTag& tag : profile.tags) {
        if (tag.signature != "vcgt") continue;
        kelvapi::icc::VcgtCurves curves;
        if (!tag.inBounds ||
            !kelvapi::icc::DecodeVcgt(reinterpret_cast<const uint8_t*>(tag.bytes.data()), tag.bytes.size(), &curves))
            throw InputError(path + ": the vcgt tag is neither a table nor a formula kelvctl can read");
        return curves;
    }
    throw InputError(path + " has no vcgt tag: nothing to load ('kelvctl keep --form vcgt' stores one)");
}

GammaRamp SampleCurves(const kelvapi::icc::VcgtCurves& curves, std::size_t size) {
    GammaRamp ramp;
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < size; ++i) {
            const double x = size > 1 ? double(i) / double(size - 1) : 0.0;
            ramp.channel[c].push_back(static_cast<uint16_t>(std::lround(curves.Evaluate(c, x) * 65535.0)));
        }
    return ramp;
}

struct LoadOutcome {
    std::string display;
    std::size_t rampSize = 0;
    int readBackDifference = 0;
    std::string savedFile;
    bool savedNow = false;
};

Json OutcomeJson(const LoadOutcome& outcome) {
    Json out;
    out["display"] = outcome.display;
    out["rampSize"] = outcome.rampSize;
    out["readBackDifference"] = outcome.readBackDifference;
    out["savedFile"] = outcome.savedFile;
    out["savedNow"] = outcome.savedNow;
    return out;
}

void PrintOutcomes(const std::string& profile, const std::vector<LoadOutcome>& outcomes, bool json) {
    if (json) {
        Json doc;
        doc["command"] = "load-vcgt";
        doc["profile"] = profile;
        Json& outputs = doc["outputs"] = Json::array();
        for (const LoadOutcome& outcome : outcomes) outputs.push_back(OutcomeJson(outcome));
        PrintOut(JsonText(doc) + "\n");
        return;
    }
    std::string text;
    for (const LoadOutcome& outcome : outcomes) {
        text += "loaded the vcgt of " + profile + " on " + outcome.display + " (" + std::to_string(outcome.rampSize) +
                " entries)\n";
        text += "read back: the same ramp (largest difference " + std::to_string(outcome.readBackDifference) +
                " of 65535)\n";
        if (outcome.savedNow)
            text += "saved the display's previous ramp for 'kelvctl apply --reset': " + outcome.savedFile + "\n";
    }
    PrintOut(text);
}

LoadOutcome Load(DisplayGamma& display, const kelvapi::icc::VcgtCurves& curves) {
    LoadOutcome outcome;
    outcome.display = display.Description();
    outcome.rampSize = display.RampSize();
    outcome.savedFile = SavedGammaPath(display.Key());
    if (!LoadSavedGamma(outcome.savedFile)) {
        SaveGamma(outcome.savedFile, display.Read());
        outcome.savedNow = true;
    }
    const GammaRamp ramp = SampleCurves(curves, display.RampSize());
    display.Write(ramp);
    outcome.readBackDifference = MaxGammaDifference(display.Read(), ramp);
    if (outcome.readBackDifference > kReadBackTolerance)
        throw DisplayError(display.Description() + " reads back a different ramp than was written (largest difference " +
                           std::to_string(outcome.readBackDifference) + " of 65535)");
    return outcome;
}

}  // namespace

int RunLoadVcgt(const Args& args) {
    const Options options("load-vcgt", args, {{"output", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    const std::string profile = options.Positionals(1, "the profile")[0];
    // The profile is read before the display is touched.
    const kelvapi::icc::VcgtCurves curves = ReadProfileVcgt(profile);
    // The named output, or every connected one, as apply does; a display
    // that refuses reaches main as every display error does.
    std::vector<std::string> names;
    if (options.Has("output")) names.push_back(options.Required("output"));
    std::vector<LoadOutcome> outcomes;
    for (const std::unique_ptr<DisplayGamma>& display : OpenDisplayGammas(names)) outcomes.push_back(Load(*display, curves));
    PrintOutcomes(profile, outcomes, options.Has("json"));
    return kExitOk;
}

}  // namespace kelvctl
