// kelvctl keep: the ramp KELVAPI computes for a panel at a temperature,
// stored in a display profile, so that whatever loads the profile puts the
// temperature back: as the vcgt table (the calibration loaders) and as the
// MHC2 LUTs (the advanced-colour pipeline). The edits are the profile
// library's own exports.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/library_ramp.h"
#include "tools/kelvctl/library/profile_library.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/profile/profile_edit.h"

namespace kelvctl {

namespace {

const char kHelpHead[] =
    "usage: kelvctl keep --kelvin K (--panel FILE | --panel-edid FILE|auto | --panel-icc PROFILE)\n"
    "                    --profile FILE [--form vcgt|mhc2|both] [--temperature-only]\n"
    "                    [--out COPY | --dry-run] [--no-backup] [--json]\n"
    "\n"
    "Stores the ramp KELVAPI_WIN computes for the temperature (mode 2, identity input, no gamut)\n"
    "in a display profile, so that the temperature comes back whenever the profile is loaded:\n"
    "  vcgt  the vcgt tag, 3 x 256 16-bit entries: read by the calibration loaders (Windows'\n"
    "        calibration loader, dispwin, colord/xiccd, the desktops), which put it into the\n"
    "        display's gamma ramp ('kelvctl load-vcgt' does the same)\n"
    "  mhc2  the MHC2 tag's per-channel LUTs: read by Windows' advanced-colour pipeline (SDR and\n"
    "        HDR); an MHC2 matrix and luminances already there are kept, a new tag has the\n"
    "        identity matrix\n"
    "When the profile already has a vcgt (a calibration), the stored curve is the calibration\n"
    "applied after the temperature, cal(temp(x)), in both forms; --temperature-only stores the\n"
    "temperature alone. The profile library makes both edits; kelvctl keeps the previous bytes\n"
    "first ('kelvctl undo' puts them back).\n"
    "\n"
    "  --kelvin K          the colour temperature (1000 to 25000)\n";
const char kHelpTail[] =
    "  --profile FILE      the ICC display profile to edit\n"
    "  --form F            vcgt, mhc2 or both (default both)\n"
    "  --temperature-only  store the temperature's curve even over an existing vcgt\n"
    "  --out COPY          edit a copy written to COPY; the profile itself is left alone\n"
    "  --dry-run           run the edits on a temporary copy and print the changes they would make\n"
    "  --no-backup         do not keep the previous bytes (nothing to undo then)\n"
    "  --json              print the result as one JSON document\n"
    "\n"
    "Exit code: 0 stored, 1 KELVAPI or the profile library returned another status (with both\n"
    "forms the MHC2 edit comes first; a failed vcgt edit after it is said so, and undo puts the\n"
    "profile back), 2 bad command line, 3 bad input file, 4 library not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl keep --kelvin 4500 --panel-edid auto --profile panel.icc --form vcgt\n";

struct KeepRequest {
    double kelvin = 0.0;
    PanelSource source;
    std::string profile;
    bool vcgt = true;
    bool mhc2 = true;
    bool temperatureOnly = false;
    EditRequest edit;
};

KeepRequest ParseKeepRequest(const Options& options) {
    KeepRequest request;
    request.kelvin = ParseNumberOption("kelvin", options.Required("kelvin"));
    if (!(request.kelvin >= 1000 && request.kelvin <= 25000))
        throw UsageError("--kelvin must be from 1000 to 25000 (what the engine takes), found " + options.Required("kelvin"));
    const std::string form = LowerCase(options.Optional("form", "both"));
    if (form != "vcgt" && form != "mhc2" && form != "both")
        throw UsageError("--form must be one of vcgt, mhc2, both, found \"" + options.Required("form") + "\"");
    request.vcgt = form != "mhc2";
    request.mhc2 = form != "vcgt";
    request.temperatureOnly = options.Has("temperature-only");
    request.profile = options.Required("profile");
    request.source = LoadPanelSource(options);
    request.edit.profile = request.profile;
    if (options.Has("out")) request.edit.out = options.Required("out");
    request.edit.dryRun = options.Has("dry-run");
    request.edit.noBackup = options.Has("no-backup");
    return request;
}

// The ramp table as the library's curves: 3 x 256 16-bit entries.
std::vector<uint16_t> CurvesFromTable(const RampTable& table) {
    std::vector<uint16_t> curves;
    for (int c = 0; c < 3; ++c)
        for (double v : table.channel[c]) {
            const double scaled = std::isfinite(v) ? v / table.fullScale * 65535.0 : 0.0;
            curves.push_back(static_cast<uint16_t>(std::lround(std::fmin(65535.0, std::fmax(0.0, scaled)))));
        }
    return curves;
}

struct FormResult {
    const char* form;        // "mhc2", "vcgt"
    const char* exportName;  // the profile library's export
    int32_t status;
};

struct KeepOutcome {
    int32_t rampStatus = 0;
    std::vector<FormResult> forms;  // those attempted, in order
    std::string library;
    std::string profileLibrary;
    int32_t Status() const {
        if (rampStatus != 0) return rampStatus;
        for (const FormResult& form : forms)
            if (form.status != 0) return form.status;
        return 0;
    }
};

void PrintJson(const KeepRequest& request, const KeepOutcome& outcome, const ProfileEdit* edit) {
    Json w;
    w["command"] = "keep";
    w["kelvin"] = request.kelvin;
    WritePanelJson(w, request.source.panel, request.source.origin);
    w["profile"] = request.profile;
    w["temperatureOnly"] = request.temperatureOnly;
    w["library"] = outcome.library;
    w["profileLibrary"] = outcome.profileLibrary;
    w["rampStatus"] = outcome.rampStatus;
    Json& forms = w["forms"] = Json::array();
    for (const FormResult& form : outcome.forms) {
        Json entry = {{"form", form.form}, {"export", form.exportName}};
        WriteStatusJson(entry, form.status);
        forms.push_back(std::move(entry));
    }
    WriteStatusJson(w, outcome.Status());
    if (edit != nullptr) edit->WriteJson(w);
    PrintOut(JsonText(w) + "\n");
}

std::string TextReport(const KeepRequest& request, const KeepOutcome& outcome, const ProfileEdit* edit) {
    std::string text = "\nkeep " + Format("%g", request.kelvin) + " K for " + request.source.panel.name + " in " +
                       request.profile + (request.temperatureOnly ? " (the temperature alone)\n" : "\n");
    if (outcome.rampStatus != 0) return text + "KELVAPI_WIN " + StatusReport(outcome.rampStatus) + "the profile is left alone\n";
    for (const FormResult& form : outcome.forms)
        text += std::string(form.form) + " (" + form.exportName + "): " + StatusReport(form.status);
    if (outcome.forms.size() == 2 && outcome.forms[0].status == 0 && outcome.forms[1].status != 0)
        text += "the MHC2 LUTs were written, the vcgt was not\n";
    if (edit != nullptr) text += edit->Report();
    return text;
}

}  // namespace

int RunKeep(const Args& args) {
    std::vector<OptionSpec> specs = {{"kelvin", 1},           {"profile", 1}, {"form", 1},
                                     {"temperature-only", 0}, {"json", 0},    KELVCTL_EDIT_OPTIONS};
    specs.insert(specs.end(), kPanelSourceOptions.begin(), kPanelSourceOptions.end());
    const Options options("keep", args, specs);
    if (options.help()) {
        PrintOut(std::string(kHelpHead) + kPanelSourceHelp + kHelpTail);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl keep --help'");
    const KeepRequest request = ParseKeepRequest(options);
    const bool json = options.Has("json");

    KelvapiLibrary library;
    const ProfileLibrary profyle(library);
    KeepOutcome outcome;
    outcome.library = library.path();
    outcome.profileLibrary = profyle.path();
    // Both exports are looked up before anything is edited.
    const ProfyleCurveEditFn writeMhc2 = profyle.CurveEdit("writeMHC2Curves");
    const ProfyleCurveEditFn writeVcgt = profyle.CurveEdit("writeVcgt");
    PrepareLogFolder();
    const LibraryRamp ramp = CallRampExport(library, Vendor::Win, request.kelvin, request.source.panel, json);
    outcome.rampStatus = ramp.status;
    if (ramp.status != 0) {
        if (json) PrintJson(request, outcome, nullptr);
        else PrintOut(TextReport(request, outcome, nullptr));
        return kExitStatus;
    }
    const std::vector<uint16_t> curves = CurvesFromTable(ramp.tables.front());
    const uint32_t entries = static_cast<uint32_t>(curves.size() / 3);
    const uint32_t flags = request.temperatureOnly ? 0u : kProfyleCurvesAfterCalibration;

    ProfileEdit edit(request.edit);
    // MHC2 first: it leaves the vcgt alone, so both edits compose with the
    // calibration the profile had.
    if (request.mhc2)
        outcome.forms.push_back({"mhc2", "writeMHC2Curves", writeMhc2(edit.libraryPath().c_str(), curves.data(), entries, flags)});
    if (request.vcgt && outcome.Status() == 0)
        outcome.forms.push_back({"vcgt", "writeVcgt", writeVcgt(edit.libraryPath().c_str(), curves.data(), entries, flags)});
    edit.Finish(outcome.Status());
    if (json) PrintJson(request, outcome, &edit);
    else PrintOut(TextReport(request, outcome, &edit));
    return outcome.Status() == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
