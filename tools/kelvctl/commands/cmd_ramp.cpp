// kelvctl ramp: one call of a ramp export (KELVAPI_WIN, _CUI, _AMD, _NV,
// _IGCL or _QCOM) for a panel at a colour temperature, with or without a
// target gamut written into a profile.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/kelvin_range.h"
#include "tools/kelvctl/library/library_ramp.h"
#include "tools/kelvctl/library/library_output.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/panel/panel_problems.h"
#include "tools/kelvctl/profile/profile_edit.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/colour/white_target.h"
#include "tools/kelvctl/report/ramp_tables.h"

namespace kelvctl {

namespace {

const char kHelp[] =
    "usage: kelvctl ramp --vendor win|cui|amd|nv|igcl|qcom --kelvin K --panel PANEL.json\n"
    "                    [--gamut none|srgb|adobe-rgb|dci-p3|display-p3] [--profile FILE]\n"
    "                    [--out COPY | --dry-run] [--no-backup]\n"
    "                    [--mode N] [--engine-flag N] [--dc-scale S] [--words W1 W2]\n"
    "                    [--json] [--csv FILE] [--svg FILE]\n"
    "\n"
    "Calls the ramp export of the vendor (KELVAPI_WIN, KELVAPI_CUI, KELVAPI_AMD, KELVAPI_NV,\n"
    "KELVAPI_IGCL, KELVAPI_QCOM) once, as a host does, and reports the status, the ramps' end\n"
    "values, the temperature asked and the one the engine used, and the white the ramps reach\n"
    "on the panel against the engine's target (xy, CCT, Duv, delta uv), with a warning when\n"
    "the white misses the target by more than 0.001 in uv or a channel was clamped.\n"
    "Vendor and gamut names are matched in any case.\n"
    "\n"
    "  --vendor V      the export to call\n"
    "  --kelvin K      the colour temperature asked of the engine (it goes into\n"
    "                  ColorSettings.UIGain, which the library hands the engine as Interval);\n"
    "                  1000 to 25000 K, the engine's range\n"
    "  --panel FILE    the panel description (XYZ of red, green, blue and white), see examples/panels/\n"
    "                  (or --panel-edid FILE|auto, --panel-icc PROFILE: the panel from a display's EDID\n"
    "                  or a display profile)\n"
    "  --gamut G       the target gamut written into the profile as an MHC2 matrix; none (the\n"
    "                  default) skips the gamut stage: the profile is neither opened nor changed\n"
    "  --profile FILE  the ICC display profile the gamut stage edits in place; needed with a gamut\n"
    "                  ('kelvctl make-profile' writes one). kelvctl keeps the previous bytes first\n"
    "                  ('kelvctl history' lists them, 'kelvctl undo' puts them back)\n"
    "  --out COPY      edit a copy written to COPY; the profile itself is left alone\n"
    "  --dry-run       run the call on a temporary copy and print the changes it would make\n"
    "  --no-backup     do not keep the previous bytes (nothing to undo then)\n"
    "  --mode N        the engine mode (decimal or 0x hex, default 2); 1 runs the engine's init\n"
    "                  pass only; modes with bit 0x10 need gvData, which kelvctl does not pass\n"
    "  --engine-flag N ColorSettings.engineFlag, the engine's option byte (default 0; for\n"
    "                  RavoLumora bit 0x01 makes the target relative to the panel's own white;\n"
    "                  bit 0x02 is set for a panel whose \"transfer\" is a gamma)\n"
    "  --dc-scale S    ColorSettings.lutDcModeScale, a brightness scale for the engine (default 1)\n"
    "  --words W1 W2   the two words of the profile description (default \"kelvctl\" \"Panel\")\n"
    "  --json          print the result as one JSON document (the library's progress lines go\n"
    "                  to standard error then)\n"
    "  --csv FILE      write the ramps as CSV (index,red,green,blue) when the call succeeds\n"
    "  --svg FILE      write an SVG plot of the three curves and the identity when the call succeeds\n"
    "\n"
    "Every output path is checked before the call, so a bad one never leaves a profile edited.\n"
    "Exit code: 0 status 0, 1 another status, 2 bad command line, 3 bad input file or output\n"
    "not writable, 4 library not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl ramp --vendor win --kelvin 4500 --gamut srgb --profile laptop.icc \\\n"
    "      --panel examples/panels/laptop-display-p3.json --svg ramp.svg\n";

// The field the engine reads the temperature from.
void ApplyKelvin(ColorSettings& settings, double kelvin) { settings.UIGain = kelvin; }

struct WhitePoint {
    Xyz xyz;
    Chromaticity xy;
    double cct = 0.0;
    double duv = 0.0;
};

std::optional<WhitePoint> FromXyz(const Xyz& xyz) {
    if (!(xyz.X + xyz.Y + xyz.Z > 0)) return std::nullopt;
    WhitePoint white;
    white.xyz = xyz;
    white.xy = ToChromaticity(xyz);
    const LocusPosition locus = PlanckianPosition(white.xy);
    white.cct = locus.cct;
    white.duv = locus.duv;
    return white;
}

// The white the panel shows when every channel is driven at the table's
// last entry (the output for full-scale input).
std::optional<WhitePoint> WhiteReached(const RampTable& table, const Panel& panel) {
    const std::optional<Xyz> xyz = WhiteAtRampEnd(table, panel);
    if (!xyz) return std::nullopt;
    return FromXyz(*xyz);
}

std::optional<WhitePoint> AdjustedWhite(const RampResult& header) {
    if (!header.adjustedXYZValid) return std::nullopt;
    return FromXyz({header.adjustedXYZ[9], header.adjustedXYZ[10], header.adjustedXYZ[11]});
}

Json WhiteJson(const std::optional<WhitePoint>& white) {
    if (!white) return nullptr;
    Json json;
    json["X"] = white->xyz.X;
    json["Y"] = white->xyz.Y;
    json["Z"] = white->xyz.Z;
    json["x"] = white->xy.x;
    json["y"] = white->xy.y;
    json["cct"] = white->cct;
    json["duv"] = white->duv;
    return json;
}

std::string DescribeWhite(const WhitePoint& white, bool relative) {
    std::string text = "x " + Format("%.4f", white.xy.x) + "  y " + Format("%.4f", white.xy.y) + "  CCT about " +
                       Format("%.0f", white.cct) + " K  Duv " +
                       (std::fabs(white.duv) < 0.00005 ? std::string("0.0000") : Format("%+.4f", white.duv));
    if (relative) text += "  Y " + Format("%.3f", white.xyz.Y) + " of the panel's white";
    return text;
}

std::string EndValues(const RampTable& table) {
    const char* names[3] = {"red", "green", "blue"};
    std::string text;
    for (int c = 0; c < 3; ++c) {
        const double v = table.channel[c].back();
        text += std::string(c ? "   " : "") + names[c] + " " + (table.integer ? Format("%.0f", v) : Format("%.6f", v)) +
                " (" + Format("%.4f", v / table.fullScale) + ")";
    }
    return text;
}

struct RampRequest {
    Vendor vendor = Vendor::Win;
    int mode = 2;
    int engineFlag = 0;
    double dcScale = 1.0;
    double kelvin = 0.0;
    uint32_t gamutMode = KELVAPI_GAMUT_NONE;
    std::string gamutFlag = "none";
    std::optional<std::string> profile;
    std::string panelFile;
    Panel panel;
    std::string word1 = "kelvctl", word2 = "Panel";
    bool json = false;
    std::optional<std::string> csv, svg;
    EditRequest edit;
};

RampRequest ParseRequest(const Options& options) {
    RampRequest request;
    const std::string& vendor = options.Required("vendor");
    if (!ParseVendor(vendor, request.vendor))
        throw UsageError("--vendor must be one of win, cui, amd, nv, igcl, qcom, found \"" + vendor + "\"");
    if (options.Has("mode")) request.mode = ParseIntegerOption("mode", options.Required("mode"));
    if (options.Has("engine-flag")) {
        request.engineFlag = ParseIntegerOption("engine-flag", options.Required("engine-flag"));
        if (request.engineFlag < 0 || request.engineFlag > 255)
            throw UsageError("--engine-flag is one byte, 0 to 255 (0xFF), found " + options.Required("engine-flag"));
    }
    if (options.Has("dc-scale")) request.dcScale = ParseNumberOption("dc-scale", options.Required("dc-scale"));
    request.kelvin = ParseKelvinOption("kelvin", options.Required("kelvin"));
    const std::string gamut = options.Optional("gamut", "none");
    if (!ParseGamut(gamut, request.gamutMode))
        throw UsageError("--gamut must be one of none, srgb, adobe-rgb, dci-p3, display-p3, found \"" + gamut + "\"");
    request.gamutFlag = GamutFlag(request.gamutMode);
    if (options.Has("profile")) request.profile = options.Required("profile");
    if (request.gamutMode != KELVAPI_GAMUT_NONE && !request.profile)
        throw UsageError("--gamut " + request.gamutFlag +
                         " writes the gamut into a profile: give it with --profile FILE (kelvctl make-profile writes one)");
    if (options.Has("words")) {
        request.word1 = options.Required("words", 0);
        request.word2 = options.Required("words", 1);
    }
    if (options.Has("out")) request.edit.out = options.Required("out");
    request.edit.dryRun = options.Has("dry-run");
    request.edit.noBackup = options.Has("no-backup");
    if ((request.edit.out || request.edit.dryRun) && request.gamutMode == KELVAPI_GAMUT_NONE)
        throw UsageError(std::string(request.edit.out ? "--out" : "--dry-run") +
                         " applies to the profile edit of a gamut: give --gamut and --profile");
    if (request.profile) request.edit.profile = *request.profile;
    request.json = options.Has("json");
    if (options.Has("csv")) request.csv = options.Required("csv");
    if (options.Has("svg")) request.svg = options.Required("svg");
    const PanelSource source = LoadPanelSource(options);
    request.panelFile = source.origin;
    request.panel = source.panel;
    return request;
}

// What the call did against what was asked: the temperature the engine
// used, its target white, how far the reached white is from it.
struct Assessment {
    bool usesKelvin = false;
    double kelvinUsed = 0.0;
    std::optional<Chromaticity> target;
    std::optional<double> deltaUv;
    std::string whiteProblem;  // why no white reached could be computed
    std::vector<std::string> warnings;
};

constexpr double kDeltaUvWarning = 0.001;

// The engine reads the temperature in its colour-temperature modes only.
bool ModeUsesKelvin(int mode) {
    const int base = mode & ~0x80;
    return base == 2 || base == 3 || base == 0x12;
}

// A channel that the engine's gain clamping cut to black, or that reaches
// full scale before the last entry, was clamped.
std::vector<std::string> ClampedChannels(const RampTable& table) {
    const char* names[3] = {"red", "green", "blue"};
    std::vector<std::string> warnings;
    for (int c = 0; c < 3; ++c) {
        const std::vector<double>& values = table.channel[c];
        if (values.back() <= 0.0 && values.size() > 1)
            warnings.push_back(std::string("the ") + names[c] +
                               " channel ends at 0: it was clamped (the target lies outside the panel's gamut)");
        else if (values.size() > 2 && values[values.size() - 2] >= table.fullScale && values.back() >= table.fullScale)
            warnings.push_back(std::string("the ") + names[c] + " channel reaches full scale before the last entry: it was clamped");
    }
    return warnings;
}

Assessment Assess(const RampRequest& request, int32_t status, const RampTable& table,
                  const std::optional<WhitePoint>& reached) {
    Assessment a;
    a.usesKelvin = ModeUsesKelvin(request.mode);
    a.kelvinUsed = EngineKelvin(request.kelvin);
    if (a.usesKelvin && a.kelvinUsed != request.kelvin)
        a.warnings.push_back("asked " + Format("%g", request.kelvin) + " K, outside the engine's 1000 to 25000 K: the engine used " +
                             Format("%g", a.kelvinUsed) + " K");
    if (!reached) {
        a.whiteProblem = PanelProblem(request.panel);
        if (a.whiteProblem.empty()) a.whiteProblem = "the ramps end at black";
    }
    if (status != 0 || !a.usesKelvin) return a;
    a.target = TargetWhite(request.kelvin, (request.engineFlag & 1) != 0, request.panel);
    if (reached) {
        a.deltaUv = UvDistance(ToUv1960(reached->xy), ToUv1960(*a.target));
        if (*a.deltaUv > kDeltaUvWarning)
            a.warnings.push_back("the white reached misses the target by delta uv " + Format("%.4f", *a.deltaUv) +
                                 " (more than " + Format("%g", kDeltaUvWarning) + ")");
    }
    const std::vector<std::string> clamped = ClampedChannels(table);
    a.warnings.insert(a.warnings.end(), clamped.begin(), clamped.end());
    return a;
}

// What in the profile made the library refuse it, as " (the 'DevD' tag
// ...)"; empty when kelvctl finds nothing wrong or cannot read it.
std::string DamageNote(const std::string& profile) {
    try {
        const std::string damage = ProfileDamage(ReadRegularFile(profile));
        return damage.empty() ? std::string() : " (" + damage + ")";
    } catch (const InputError&) {
        return std::string();
    }
}

// ERR_PROFILE_RESTORE names a backup the user may never have heard of.
std::string RestoreExplanation(const std::string& profile) {
    return "note: the profile library could not open " + profile + DamageNote(profile) +
           ", so KELVAPI tried to put back a copy of the same name from its own backup folder " + LibraryBackupFolder() +
           " (where a display maker's installer keeps the original profiles); there was none there, or copying it "
           "failed. The profile is as it was. This is not kelvctl's backup store ('kelvctl history " + profile + "').";
}

ColorSettings BuildSettings(const RampRequest& request) {
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) settings.inputRamp[c][i] = IdentityEntry(i);
    settings.descriptionWord1 = request.word1.c_str();
    settings.descriptionWord2 = request.word2.c_str();
    const auto xyz = request.panel.ToArray();
    for (int i = 0; i < 12; ++i) settings.panelXYZ[i] = xyz[i];
    ApplyKelvin(settings, request.kelvin);
    settings.engineFlag = static_cast<uint8_t>(request.engineFlag);
    ApplyPanelTransfer(settings, request.panel);
    settings.lutDcModeScale = request.dcScale;
    settings.GamutMode = request.gamutMode;
    settings.icmPath = request.profile ? request.profile->c_str() : nullptr;
    return settings;
}

std::string Title(const RampRequest& request) {
    return std::string(Describe(request.vendor).exportName) + " at " + Format("%g", request.kelvin) + " K, " +
           GamutTitle(request.gamutMode) + ", " + request.panel.name;
}

}  // namespace

int RunRamp(const Args& args) {
    const Options options("ramp", args,
                          {{"vendor", 1}, {"mode", 1}, {"engine-flag", 1}, {"dc-scale", 1}, {"kelvin", 1}, {"gamut", 1}, {"profile", 1}, {"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1},
                           {"words", 2}, {"json", 0}, {"csv", 1}, {"svg", 1}, KELVCTL_EDIT_OPTIONS});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl ramp --help'");
    const RampRequest request = ParseRequest(options);
    const VendorInfo& vendor = Describe(request.vendor);

    // Every output is checked and reserved before the call, so that a bad
    // path never leaves the profile edited.
    std::unique_ptr<OutputFile> csvOut, svgOut;
    if (request.csv) csvOut = std::make_unique<OutputFile>(*request.csv);
    if (request.svg) svgOut = std::make_unique<OutputFile>(*request.svg);

    KelvapiLibrary library;
    const auto rampExport = library.Export<KelvapiRampFn>(vendor.exportName);
    PrepareLogFolder();

    // Only a gamut has the library edit the profile (and mode 1 never does).
    std::unique_ptr<ProfileEdit> edit;
    if (request.profile && request.gamutMode != KELVAPI_GAMUT_NONE && request.mode != 1)
        edit = std::make_unique<ProfileEdit>(request.edit);

    ColorSettings settings = BuildSettings(request);
    const std::string libraryProfile = edit ? LibraryPathArgument(edit->libraryPath()) : std::string();
    if (edit) settings.icmPath = libraryProfile.c_str();
    ResultRecord record;
    std::memset(&record, 0, sizeof(record));
    if (!request.json)
        PrintOut("kelvctl: calling " + std::string(vendor.exportName) + " from " + library.path() + "\n");
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(request.json);
        status = rampExport(request.mode, &settings, &record.header, nullptr);
    }
    if (edit) edit->Finish(status);

    const std::vector<RampTable> tables = ReadTables(request.vendor, record);
    const std::optional<WhitePoint> reached = WhiteReached(tables.front(), request.panel);
    const std::optional<WhitePoint> adjusted = AdjustedWhite(record.header);
    const Assessment assessment = Assess(request, status, tables.front(), reached);

    // Files describe a successful call only: after a failure the record may
    // still hold the export's neutral ramps, which are no result.
    std::string filesNote;
    if (status == 0) {
        if (csvOut) {
            csvOut->Commit(RampCsv(tables));
            filesNote += "wrote the ramps (CSV): " + *request.csv + "\n";
        }
        if (svgOut) {
            svgOut->Commit(RampSvg(tables, Title(request)));
            filesNote += "wrote the plot (SVG): " + *request.svg + "\n";
        }
    } else if (request.csv || request.svg) {
        filesNote += "no CSV or SVG written: the call failed\n";
    }

    if (request.json) {
        Json json;
        json["command"] = "ramp";
        json["export"] = vendor.exportName;
        json["vendor"] = vendor.flag;
        json["mode"] = request.mode;
        json["kelvin"] = request.kelvin;
        json["kelvinAsked"] = request.kelvin;
        json["kelvinUsed"] = assessment.usesKelvin ? Json(assessment.kelvinUsed) : Json(nullptr);
        json["engineFlag"] = request.engineFlag;
        json["lutDcModeScale"] = request.dcScale;
        json["gamut"] = request.gamutFlag;
        json["gamutMode"] = request.gamutMode;
        json["profile"] = OrNull(request.profile);
        WritePanelJson(json, request.panel, request.panelFile);
        json["library"] = library.path();
        WriteStatusJson(json, status);
        Json& header = json["header"];
        header["adjustedXYZValid"] = record.header.adjustedXYZValid != 0;
        header["outputRampValid"] = record.header.outputRampValid != 0;
        header["adjustedXYZ"] = std::vector<double>(record.header.adjustedXYZ, record.header.adjustedXYZ + 12);
        Json& tablesJson = json["tables"] = Json::array();
        for (const RampTable& table : tables) {
            Json entry;
            entry["name"] = table.name;
            entry["entries"] = table.channel[0].size();
            entry["fullScale"] = table.fullScale;
            entry["linearLight"] = table.linearLight;
            entry["red"] = table.channel[0];
            entry["green"] = table.channel[1];
            entry["blue"] = table.channel[2];
            Json& end = entry["end"];
            end["red"] = table.channel[0].back();
            end["green"] = table.channel[1].back();
            end["blue"] = table.channel[2].back();
            tablesJson.push_back(std::move(entry));
        }
        json["whiteReached"] = WhiteJson(reached);
        json["adjustedWhite"] = WhiteJson(adjusted);
        json["target"] = nullptr;
        if (assessment.target) json["target"] = {{"x", assessment.target->x}, {"y", assessment.target->y}};
        json["deltaUvToTarget"] = OrNull(assessment.deltaUv);
        json["whiteProblem"] = assessment.whiteProblem.empty() ? Json(nullptr) : Json(assessment.whiteProblem);
        json["warnings"] = assessment.warnings;
        if (edit) edit->WriteJson(json);
        json["note"] = status == KELVAPI_ERR_PROFILE_RESTORE
                           ? Json(RestoreExplanation(request.profile ? *request.profile : std::string()))
                           : Json(nullptr);
        json["logFile"] = LogFilePath();
        Json& files = json["files"];
        files["csv"] = status == 0 ? OrNull(request.csv) : Json(nullptr);
        files["svg"] = status == 0 ? OrNull(request.svg) : Json(nullptr);
        PrintOut(JsonText(json) + "\n");
        if (!filesNote.empty()) PrintErr(filesNote);
        return status == 0 ? kExitOk : kExitStatus;
    }

    std::string report = "\n" + Title(request) + "\n";
    report += StatusReport(status);
    if (status != 0) report += "the result record holds what the library wrote before it stopped:\n";
    report += "result header: adjustedXYZValid " + std::to_string(record.header.adjustedXYZValid) +
              ", outputRampValid " + std::to_string(record.header.outputRampValid) + "\n";
    for (const RampTable& table : tables) {
        report += (tables.size() > 1 ? table.name + " " : std::string()) + "end values (" + vendor.format + "): " +
                  EndValues(table) + "\n";
    }
    if (assessment.usesKelvin) report += "temperature: asked " + Format("%g", request.kelvin) + " K; the engine used " +
                                         Format("%g", assessment.kelvinUsed) + " K\n";
    else report += "temperature: asked " + Format("%g", request.kelvin) + " K; mode " + std::to_string(request.mode) +
                   " does not use it\n";
    if (assessment.target)
        report += "target white: x " + Format("%.4f", assessment.target->x) + "  y " + Format("%.4f", assessment.target->y) +
                  ((request.engineFlag & 1) ? "  (relative to the panel's white)\n" : "\n");
    if (reached) {
        report += "white reached: " + DescribeWhite(*reached, true) + "\n";
        report += std::string("               (the panel's primaries driven at the ramps' ends, ") +
                  (tables.front().linearLight ? "linear-light table" :
                   request.panel.gamma ? "gamma " + Format("%g", *request.panel.gamma) + " panel response" :
                                         "sRGB panel response") +
                  ")\n";
        if (assessment.deltaUv) report += "               delta uv to the target: " + Format("%.4f", *assessment.deltaUv) + "\n";
    } else {
        report += "white reached: cannot be computed: " + assessment.whiteProblem + "\n";
    }
    for (const std::string& warning : assessment.warnings) report += "warning: " + warning + "\n";
    if (status == KELVAPI_ERR_PROFILE_RESTORE) report += RestoreExplanation(request.profile ? *request.profile : std::string()) + "\n";
    if (adjusted) report += "engine's adjusted white: " + DescribeWhite(*adjusted, false) + "\n";
    if (edit)
        report += edit->ProfileLine(status == 0 ? "the " + std::string(GamutTitle(request.gamutMode)) + " MHC2 matrix"
                                                : std::string());
    else if (request.profile)
        report += "profile: " + *request.profile + "\n";
    if (edit) report += edit->Report();
    report += "log file: " + LogFilePath() + "\n";
    report += filesNote;
    PrintOut(report);
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
