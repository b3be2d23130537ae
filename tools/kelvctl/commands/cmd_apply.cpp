// kelvctl apply: the ramp KELVAPI computes for each output's panel at a
// temperature, composed with the output's calibration, programmed on the
// real displays and read back; faded, kept (--watch) and undone (--reset).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/display_watch.h"
#include "tools/kelvctl/display/gamma_state.h"
#include "tools/kelvctl/display/output_panel.h"
#include "tools/kelvctl/display/watch_lock.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/kelvin_range.h"
#include "tools/kelvctl/library/library_ramp.h"
#include "tools/kelvctl/panel/panel_source.h"

namespace kelvctl {

namespace {

const char kHelpHead[] =
    "usage: kelvctl apply --kelvin K [--output NAME[,NAME...]]... [--panel FILE | --panel-edid FILE|auto\n"
    "                     | --panel-icc PROFILE] [--vendor win|cui|amd|nv|igcl] [--fade MS]\n"
    "                     [--no-calibration] [--watch] [--json]\n"
    "       kelvctl apply --reset [--output NAME[,NAME...]]... [--json]\n"
    "\n"
    "Computes the ramp through KELVAPI (mode 2, identity input, no gamut) for every connected\n"
    "output, or the ones named, and programs it as the output's gamma ramp: on Linux the X11\n"
    "RandR gamma of the output's CRTC (resampled when its gamma size is not 256), on Windows\n"
    "SetDeviceGammaRamp on the display's own device context. Each ramp is read back and compared.\n"
    "\n"
    "Each output is computed for its own panel: its EDID (X11's RandR output property \"EDID\",\n"
    "/sys/class/drm, the monitor's EDID on Windows), sRGB when none is known (the summary says\n"
    "so); --panel, --panel-edid or --panel-icc names one panel for all ('kelvctl panels' lists\n"
    "what each output would use).\n"
    "\n"
    "The ramp an output had before kelvctl's first apply is its calibration: it is kept in the\n"
    "user's state folder and the temperature is applied on top of it (programmed = calibration\n"
    "after temperature). A kept ramp that is all zero or not monotonic is reported and not used.\n"
    "\n"
    "  --kelvin K      the colour temperature, 1000 to 25000 K\n";
const char kHelpTail[] =
    "  --output NAMES  the outputs to set (X11 RandR output names, Windows \\\\.\\DISPLAYn), given\n"
    "                  more than once or as a comma list; default every connected output\n"
    "  --vendor V      the export whose ramp is applied (default win; qcom's tables are linear\n"
    "                  light, not a gamma ramp)\n"
    "  --fade MS       step from the temperature last applied (6500 K when none) to K over MS\n"
    "                  milliseconds (at most 60000), eased, in steps too small to see\n"
    "  --no-calibration\n"
    "                  program the temperature's ramp alone, not on top of the calibration\n"
    "  --watch         keep running and apply again when another program changes a ramp or an\n"
    "                  output appears, changes mode or wakes; on Ctrl-C, SIGTERM or logoff the\n"
    "                  calibration is put back. One watcher per display.\n"
    "  --reset         put back each output's calibration (the identity when none was kept)\n"
    "  --json          print the result as one JSON document\n"
    "\n"
    "Exit code: 0 applied and read back, 1 the library returned another status (the displays are\n"
    "left alone), 2 bad command line, 3 bad input file, 4 library not loadable, 6 a display\n"
    "refused or read back a different ramp.\n"
    "\n"
    "Examples:\n"
    "  kelvctl apply --kelvin 4500                  (every output, each from its own EDID)\n"
    "  kelvctl apply --kelvin 3400 --fade 2000 --watch\n"
    "  kelvctl apply --reset\n";

// Hardware lookup tables may hold fewer than 16 bits; a read-back within one
// 8-bit step of what was written counts as the same ramp.
constexpr int kReadBackTolerance = 257;
// How often --watch compares the ramps with what it programmed: no display
// API reports another program's gamma change.
constexpr int kWatchCheckMs = 1000;
constexpr int kMaxFadeMs = 60000;
// Where a fade starts when no temperature was applied before.
constexpr double kNeutralKelvin = 6500;

// Every option of apply, parsed in one place.
struct ApplyOptions {
    bool help = false;
    bool json = false;
    bool reset = false;
    bool watch = false;
    bool calibration = true;
    double kelvin = 0.0;
    Vendor vendor = Vendor::Win;
    std::optional<PanelSource> panel;  // one panel for every output
    std::vector<std::string> outputs;  // empty: every connected output
    int fadeMs = 0;
};

// --output may be given several times and each may be a comma list; the
// options table takes an option once, so they are gathered here first.
std::vector<std::string> TakeOutputs(const Args& args, Args& rest) {
    std::vector<std::string> names;
    auto addList = [&](const std::string& list) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = list.find(',', start);
            const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (name.empty()) throw UsageError("--output needs output names, found \"" + list + "\"");
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--output") {
            if (i + 1 >= args.size()) throw UsageError("--output needs a value");
            addList(args[++i]);
        } else if (args[i].rfind("--output=", 0) == 0) {
            addList(args[i].substr(9));
        } else {
            rest.push_back(args[i]);
        }
    }
    return names;
}

ApplyOptions ParseApplyOptions(const Args& args) {
    ApplyOptions parsed;
    Args rest;
    parsed.outputs = TakeOutputs(args, rest);
    std::vector<OptionSpec> specs = {{"kelvin", 1}, {"vendor", 1},         {"reset", 0}, {"json", 0},
                                     {"fade", 1},   {"no-calibration", 0}, {"watch", 0}};
    specs.insert(specs.end(), kPanelSourceOptions.begin(), kPanelSourceOptions.end());
    const Options options("apply", rest, specs);
    parsed.help = options.help();
    if (parsed.help) return parsed;
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl apply --help'");
    parsed.json = options.Has("json");
    parsed.reset = options.Has("reset");
    if (parsed.reset) {
        for (const char* other : {"kelvin", "vendor", "panel", "panel-edid", "panel-icc", "fade", "no-calibration", "watch"})
            if (options.Has(other)) throw UsageError("--reset takes only --output and --json");
        return parsed;
    }
    parsed.kelvin = ParseKelvinOption("kelvin", options.Required("kelvin"));
    const std::string vendorFlag = options.Optional("vendor", "win");
    if (!ParseVendor(vendorFlag, parsed.vendor) || parsed.vendor == Vendor::Qcom)
        throw UsageError("--vendor must be one of win, cui, amd, nv, igcl (qcom's tables are linear light), found \"" +
                         vendorFlag + "\"");
    if (options.Has("fade")) {
        const double fade = ParseNumberOption("fade", options.Required("fade"));
        if (!(fade >= 0 && fade <= kMaxFadeMs) || fade != std::floor(fade))
            throw UsageError("--fade must be whole milliseconds from 0 to 60000, found " + options.Required("fade"));
        parsed.fadeMs = static_cast<int>(fade);
    }
    parsed.calibration = !options.Has("no-calibration");
    parsed.watch = options.Has("watch");
    if (options.Has("panel") || options.Has("panel-edid") || options.Has("panel-icc")) parsed.panel = LoadPanelSource(options);
    return parsed;
}

// The library returned another status: nothing is programmed.
struct LibraryStatus {
    Vendor vendor;
    int32_t status;
};

GammaRamp ToGammaRamp(const RampTable& table) {
    GammaRamp ramp;
    for (int c = 0; c < 3; ++c)
        for (double v : table.channel[c]) {
            const double scaled = std::isfinite(v) ? v / table.fullScale * 65535.0 : 0.0;
            ramp.channel[c].push_back(static_cast<uint16_t>(std::lround(std::fmin(65535.0, std::fmax(0.0, scaled)))));
        }
    return ramp;
}

struct Calibration {
    std::string file;
    GammaRamp ramp;       // the identity when none is usable
    bool savedNow = false;
    std::string problem;  // why the kept ramp is not used
};

// One output and what apply does to it.
struct Output {
    std::unique_ptr<DisplayGamma> display;
    PanelSource panel;
    std::string panelNote;
    Calibration calibration;
    GammaRamp programmed;
    int readBackDifference = 0;
    std::optional<double> fadeFrom;
};

// The ramp before the first apply is the calibration later applies compose
// with and --reset puts back. A ramp that cannot be one (a display left
// black, a corrupted read) is reported, and the identity kept in its place,
// so that the next apply does not take kelvctl's own ramp for it.
Calibration LoadOrSaveCalibration(DisplayGamma& display) {
    Calibration calibration;
    calibration.file = SavedGammaPath(display.Key());
    std::optional<GammaRamp> kept = LoadSavedGamma(calibration.file);
    if (!kept) {
        GammaRamp current = display.Read();
        calibration.problem = GammaRampProblem(current);
        if (!calibration.problem.empty()) current = IdentityGammaRamp(display.RampSize());
        SaveGamma(calibration.file, current);
        calibration.savedNow = true;
        kept = current;
    } else {
        calibration.problem = GammaRampProblem(*kept);
    }
    calibration.ramp = calibration.problem.empty() ? ResampleGammaRamp(*kept, display.RampSize())
                                                   : IdentityGammaRamp(display.RampSize());
    return calibration;
}

// The kept calibration for --reset, without saving anything.
Calibration KeptCalibration(DisplayGamma& display) {
    Calibration calibration;
    calibration.file = SavedGammaPath(display.Key());
    const std::optional<GammaRamp> kept = LoadSavedGamma(calibration.file);
    if (kept) calibration.problem = GammaRampProblem(*kept);
    const bool usable = kept && calibration.problem.empty();
    calibration.ramp = usable ? ResampleGammaRamp(*kept, display.RampSize()) : IdentityGammaRamp(display.RampSize());
    return calibration;
}

// Writes the ramp and reads it back; RampRefusedError when it does not stick
// (Windows may accept a ramp and keep the old one).
int WriteAndCheck(DisplayGamma& display, const GammaRamp& ramp) {
    display.Write(ramp);
    const int difference = MaxGammaDifference(display.Read(), ramp);
    if (difference > kReadBackTolerance)
        throw RampRefusedError(display.Description() + " reads back a different ramp than was written (largest difference " +
                               std::to_string(difference) + " of 65535)");
    return difference;
}

class Applier {
public:
    explicit Applier(const ApplyOptions& options) : options_(options) { PrepareLogFolder(); }

    // The output's panel and calibration, before anything is written.
    Output Prepare(std::unique_ptr<DisplayGamma> display) const {
        Output output;
        if (options_.panel) {
            output.panel = *options_.panel;
        } else {
            OutputPanel own = PanelForOutput(*display);
            output.panel = std::move(own.source);
            output.panelNote = std::move(own.note);
        }
        output.calibration = LoadOrSaveCalibration(*display);
        output.fadeFrom = LoadLastKelvin(LastKelvinPath(display->Key()));
        output.display = std::move(display);
        return output;
    }

    GammaRamp Ramp(const Output& output, double kelvin, bool quiet) const {
        const LibraryRamp result = CallRampExport(library_, options_.vendor, kelvin, output.panel.panel, quiet);
        if (result.status != 0) throw LibraryStatus{options_.vendor, result.status};
        const GammaRamp temperature = ResampleGammaRamp(ToGammaRamp(result.tables.front()), output.display->RampSize());
        return options_.calibration ? ComposeGammaRamps(output.calibration.ramp, temperature) : temperature;
    }

    // Every ramp is computed before the first is written, so that a library
    // status leaves every display alone.
    void Program(std::vector<Output>& outputs, double kelvin, bool quiet) const {
        std::vector<GammaRamp> ramps;
        for (const Output& output : outputs) ramps.push_back(Ramp(output, kelvin, quiet));
        for (std::size_t i = 0; i < outputs.size(); ++i) Write(outputs[i], ramps[i], kelvin);
    }

    void Write(Output& output, const GammaRamp& ramp, double kelvin) const {
        try {
            output.readBackDifference = WriteAndCheck(*output.display, ramp);
        } catch (const RampRefusedError& error) {
            throw DisplayError(RefusalReport(output, error, kelvin));
        }
        output.programmed = ramp;
    }

    // Steps every output from its last temperature to the new one, eased in
    // mired (where equal steps look equal), each step below what an eye sees.
    int Fade(std::vector<Output>& outputs) const {
        const double target = 1e6 / options_.kelvin;
        double widest = 0.0;
        for (const Output& output : outputs)
            widest = std::max(widest, std::fabs(1e6 / output.fadeFrom.value_or(kNeutralKelvin) - target));
        if (options_.fadeMs <= 0 || widest == 0.0) return 0;
        // Smoothstep's steepest slope is 1.5 times the mean: at most one
        // mired a step there.
        const int fine = static_cast<int>(std::ceil(1.5 * widest));
        const int frames = std::max(1, options_.fadeMs / 4);
        const int steps = std::max(2, std::min({fine, frames, 1000}));
        const auto start = std::chrono::steady_clock::now();
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps;
            const double eased = t * t * (3.0 - 2.0 * t);
            std::vector<GammaRamp> ramps;
            for (const Output& output : outputs) {
                const double from = 1e6 / output.fadeFrom.value_or(kNeutralKelvin);
                ramps.push_back(Ramp(output, 1e6 / (from + (target - from) * eased), true));
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(
                                                      1000.0 * options_.fadeMs * double(step - 1) / steps)));
            for (std::size_t i = 0; i < outputs.size(); ++i) Write(outputs[i], ramps[i], options_.kelvin);
        }
        return steps;
    }

private:
    // Windows keeps ramps near the identity unless told otherwise; the lowest
    // temperature it takes is found by asking it, between the one refused
    // and the neutral white, then the ramp before is put back.
    std::string RefusalReport(Output& output, const RampRefusedError& error, double kelvin) const {
#if defined(_WIN32)
        std::string report = std::string(error.what()) +
                             ". By default Windows accepts only gamma ramps near the identity, which very warm or very "
                             "cool temperatures leave; the DWORD value GdiIcmGammaRange = 256 under "
                             "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ICM widens the range "
                             "(set by an administrator; it takes effect after signing in again)";
        const std::optional<double> fits = ClosestAccepted(output, kelvin);
        if (fits)
            report += ". The " + std::string(kelvin < kNeutralKelvin ? "lowest" : "highest") +
                      " temperature Windows accepts for " + output.panel.panel.name + " on " + output.display->Name() +
                      " is about " + Format("%.0f", *fits) + " K";
        return report;
#else
        (void)output;
        (void)kelvin;
        return error.what();
#endif
    }

    std::optional<double> ClosestAccepted(Output& output, double refused) const {
        GammaRamp before;
        try {
            before = output.display->Read();
        } catch (const DisplayError&) {
            return std::nullopt;
        }
        auto accepted = [&](double kelvin) {
            try {
                WriteAndCheck(*output.display, Ramp(output, kelvin, true));
                return true;
            } catch (const DisplayError&) {
                return false;
            }
        };
        std::optional<double> best;
        double bad = refused, good = kNeutralKelvin;
        if (!accepted(good)) return std::nullopt;
        best = good;
        for (int i = 0; i < 8 && std::fabs(good - bad) > 25; ++i) {
            const double middle = (good + bad) / 2;
            if (accepted(middle)) best = good = middle;
            else bad = middle;
        }
        try {
            output.display->Write(before);
        } catch (const DisplayError&) {
            // The report says what was refused; the ramp shown stays the last accepted.
        }
        return best;
    }

    ApplyOptions options_;
    KelvapiLibrary library_;
};

void SaveLastKelvins(const std::vector<Output>& outputs, double kelvin) {
    for (const Output& output : outputs) SaveLastKelvin(LastKelvinPath(output.display->Key()), kelvin);
}

// Puts each output's calibration back and forgets what apply kept, so that
// the next apply saves the calibration anew.
void Restore(std::vector<Output>& outputs) {
    for (Output& output : outputs) {
        output.calibration = KeptCalibration(*output.display);
        output.readBackDifference = WriteAndCheck(*output.display, output.calibration.ramp);
        output.programmed = output.calibration.ramp;
        ForgetSavedGamma(output.calibration.file);
        ForgetSavedGamma(LastKelvinPath(output.display->Key()));
    }
}

std::string PanelLine(const Output& output) {
    if (!output.panelNote.empty()) return output.panel.panel.name + " (" + output.panelNote + ")";
    return output.panel.panel.name + " (" + output.panel.kind + ": " + output.panel.origin + ")";
}

Json OutputsJson(const std::vector<Output>& outputs) {
    Json list = Json::array();
    for (const Output& output : outputs) {
        Json entry;
        entry["output"] = output.display->Name();
        entry["display"] = output.display->Description();
        entry["rampSize"] = output.display->RampSize();
        entry["readBackDifference"] = output.readBackDifference;
        entry["panel"] = {{"name", output.panel.panel.name},
                          {"source", output.panel.kind},
                          {"origin", output.panel.origin},
                          {"note", output.panelNote.empty() ? Json(nullptr) : Json(output.panelNote)}};
        entry["calibration"] = {{"file", output.calibration.file},
                                {"savedNow", output.calibration.savedNow},
                                {"problem", output.calibration.problem.empty() ? Json(nullptr) : Json(output.calibration.problem)}};
        list.push_back(std::move(entry));
    }
    return list;
}

struct Summary {
    bool reset = false;
    int fadeSteps = 0;
    bool watched = false;
    int reapplied = 0;
};

void PrintSummary(const ApplyOptions& options, const std::vector<Output>& outputs, const Summary& summary) {
    if (options.json) {
        Json json;
        json["command"] = "apply";
        json["reset"] = summary.reset;
        if (!summary.reset) {
            json["kelvin"] = options.kelvin;
            json["vendor"] = Describe(options.vendor).flag;
            json["calibration"] = options.calibration;
            json["fadeSteps"] = summary.fadeSteps;
        }
        json["outputs"] = OutputsJson(outputs);
        if (summary.watched) json["watch"] = {{"reapplied", summary.reapplied}, {"restored", true}};
        PrintOut(JsonText(json) + "\n");
        return;
    }
    std::string text;
    for (const Output& output : outputs) {
        const std::string& name = output.display->Name();
        if (summary.reset) {
            text += name + ": " +
                    (output.calibration.problem.empty() ? "calibration put back" : "identity put back (the kept ramp is " +
                                                                                   output.calibration.problem + ")") +
                    " (" + output.display->Description() + ")\n";
            continue;
        }
        text += name + ": " + Format("%g", options.kelvin) + " K for " + PanelLine(output) + "\n";
        if (output.calibration.savedNow)
            text += "  saved the output's ramp before this first apply as its calibration: " + output.calibration.file + "\n";
        if (!output.calibration.problem.empty())
            text += "  the ramp before the first apply is " + output.calibration.problem +
                    ": not used as a calibration (the identity is)\n";
        text += std::string("  ") + (options.calibration ? "on top of the calibration" : "the temperature alone") +
                ", read back the same (largest difference " + std::to_string(output.readBackDifference) + " of 65535)\n";
    }
    if (summary.fadeSteps > 0) text += "faded in " + std::to_string(summary.fadeSteps) + " steps over " + std::to_string(options.fadeMs) + " ms\n";
    PrintOut(text);
}

std::vector<Output> PrepareAll(const Applier& applier, const ApplyOptions& options) {
    std::vector<Output> outputs;
    for (std::unique_ptr<DisplayGamma>& display : OpenDisplayGammas(options.outputs))
        outputs.push_back(applier.Prepare(std::move(display)));
    return outputs;
}

// Keeps the ramps set until asked to stop: a changed ramp is set again at the
// next check, a change of the displays opens them anew. The calibration goes
// back when the watch ends.
void Watch(const Applier& applier, const ApplyOptions& options, std::vector<Output>& outputs, DisplayWatch& watch,
           Summary& summary) {
    const bool talk = !options.json;
    // Restoring twice would put the identity over the calibration: the first
    // restore forgets the kept ramp.
    bool restored = false;
    watch.OnSessionEnd([&]() {
        if (restored) return;
        restored = true;
        try {
            Restore(outputs);
        } catch (const std::exception&) {
            // The session is ending; there is no one left to tell.
        }
    });
    for (;;) {
        const WatchEvent event = watch.Wait(kWatchCheckMs);
        if (event == WatchEvent::Stop) break;
        bool reopen = event == WatchEvent::DisplaysChanged;
        if (!reopen) {
            for (Output& output : outputs) {
                try {
                    if (MaxGammaDifference(output.display->Read(), output.programmed) <= kReadBackTolerance) continue;
                    applier.Write(output, output.programmed, options.kelvin);
                    ++summary.reapplied;
                    if (talk) PrintOut(output.display->Name() + ": another program changed the ramp; applied again\n");
                } catch (const DisplayError&) {
                    reopen = true;  // the output went away between two checks
                }
            }
        }
        if (!reopen) continue;
        try {
            std::vector<Output> reopened = PrepareAll(applier, options);
            applier.Program(reopened, options.kelvin, true);
            outputs = std::move(reopened);
        } catch (const DisplayError& error) {
            // A named output unplugged, or a change still under way: the
            // next check tries again.
            if (talk) PrintOut(std::string("the displays changed; not applied yet: ") + error.what() + "\n");
            continue;
        }
        ++summary.reapplied;
        if (talk) PrintOut("the displays changed; applied again to " + std::to_string(outputs.size()) + " outputs\n");
    }
    watch.OnSessionEnd(nullptr);
    if (!restored) Restore(outputs);
}

int Reset(const ApplyOptions& options) {
    std::vector<Output> outputs;
    for (std::unique_ptr<DisplayGamma>& display : OpenDisplayGammas(options.outputs)) {
        Output output;
        output.display = std::move(display);
        outputs.push_back(std::move(output));
    }
    Restore(outputs);
    Summary summary;
    summary.reset = true;
    PrintSummary(options, outputs, summary);
    return kExitOk;
}

int ReportStatus(const ApplyOptions& options, const LibraryStatus& failed) {
    const std::string message = std::string(Describe(failed.vendor).exportName) + " " + StatusReport(failed.status);
    PrintErr("kelvctl: " + message + "kelvctl: the displays are left alone\n");
    if (options.json) {
        Json json;
        json["command"] = "apply";
        WriteStatusJson(json, failed.status);
        json["applied"] = false;
        PrintOut(JsonText(json) + "\n");
    }
    return kExitStatus;
}

int Apply(const ApplyOptions& options) {
    // The lock and the stop handlers come first: a second watcher is turned
    // away before it touches a ramp, and a Ctrl-C during the first apply
    // still ends in the calibration put back.
    std::optional<WatchLock> lock;
    std::unique_ptr<DisplayWatch> watch;
    if (options.watch) {
        lock.emplace(StateFilePath("watch-" + DisplayKey() + ".lock"));
        watch = WatchDisplays();
    }
    const Applier applier(options);
    std::vector<Output> outputs = PrepareAll(applier, options);
    Summary summary;
    try {
        summary.fadeSteps = applier.Fade(outputs);
        if (summary.fadeSteps == 0) applier.Program(outputs, options.kelvin, false);
    } catch (const LibraryStatus& failed) {
        return ReportStatus(options, failed);
    }
    SaveLastKelvins(outputs, options.kelvin);
    if (watch) {
        if (!options.json) {
            PrintSummary(options, outputs, summary);
            PrintOut("watching; Ctrl-C ends the watch and puts the calibration back\n");
        }
        summary.watched = true;
        try {
            Watch(applier, options, outputs, *watch, summary);
        } catch (const LibraryStatus& failed) {
            return ReportStatus(options, failed);
        }
        if (!options.json) {
            PrintOut("watch ended: applied again " + std::to_string(summary.reapplied) + " times; calibration put back\n");
            return kExitOk;
        }
    }
    PrintSummary(options, outputs, summary);
    return kExitOk;
}

}  // namespace

int RunApply(const Args& args) {
    const ApplyOptions options = ParseApplyOptions(args);
    if (options.help) {
        PrintOut(std::string(kHelpHead) + kPanelSourceHelp + kHelpTail);
        return kExitOk;
    }
    return options.reset ? Reset(options) : Apply(options);
}

}  // namespace kelvctl
