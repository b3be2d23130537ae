// kelvctl ramp: one call of a ramp export (KELVAPI_WIN, _CUI, _AMD, _NV,
// _IGCL or _QCOM) for a panel at a colour temperature, with or without a
// target gamut written into a profile.
#include <cmath>
#include <cstring>
#include <optional>

#include "colorimetry.h"
#include "command_common.h"
#include "commands.h"
#include "kelvapi.h"
#include "kelvapi_library.h"
#include "library_ramp.h"
#include "library_output.h"
#include "options.h"
#include "panel_source.h"
#include "output_files.h"
#include "ramp_tables.h"

namespace kelvctl {

namespace {

const char kHelp[] =
    "usage: kelvctl ramp --vendor win|cui|amd|nv|igcl|qcom --kelvin K --panel PANEL.json\n"
    "                    [--gamut none|srgb|adobe-rgb|dci-p3|display-p3] [--profile FILE]\n"
    "                    [--mode N] [--engine-flag N] [--dc-scale S] [--words W1 W2]\n"
    "                    [--json] [--csv FILE] [--svg FILE]\n"
    "\n"
    "Calls the ramp export of the vendor (KELVAPI_WIN, KELVAPI_CUI, KELVAPI_AMD, KELVAPI_NV,\n"
    "KELVAPI_IGCL, KELVAPI_QCOM) once, as a host does, and reports the status, the ramps' end\n"
    "values and the white point they reach on the panel.\n"
    "\n"
    "  --vendor V      the export to call\n"
    "  --kelvin K      the colour temperature asked of the engine (it goes into\n"
    "                  ColorSettings.UIGain, which the library hands the engine as Interval)\n"
    "  --panel FILE    the panel description (XYZ of red, green, blue and white), see examples/panels/\n"
    "                  (or --panel-edid FILE|auto, --panel-icc PROFILE: the panel from a display's EDID\n"
    "                  or a display profile)\n"
    "  --gamut G       the target gamut written into the profile as an MHC2 matrix (default none)\n"
    "  --profile FILE  the ICC display profile the gamut stage edits in place; needed with a gamut\n"
    "                  ('kelvctl make-profile' writes one for a panel)\n"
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
    "Exit code: 0 status 0, 1 another status, 2 bad command line, 3 bad input file, 4 library\n"
    "not loadable.\n";

// The field the engine reads the temperature from.
void ApplyKelvin(ColorSettings& settings, double kelvin) { settings.UIGain = kelvin; }

// One white in three forms. xy and cct are derived from xyz by FromXyz, so changing xyz alone
// would leave them stale.
struct WhitePoint {
    Xyz xyz;
    Chromaticity xy;
    double cct = 0.0;
};

// The one place where a WhitePoint is filled in. X 0.9505, Y 1, Z 1.0890 sums to 3.0395, which
// gives x 0.3127, y 0.3290 and a CCT near 6505 K. McCamy's formula is an approximation, hence
// "about" in the report.
std::optional<WhitePoint> FromXyz(const Xyz& xyz) {
    // Chromaticity divides by this sum, so black has none. The negated comparison also turns away
    // NaN, which "sum <= 0" would let through.
    if (!(xyz.X + xyz.Y + xyz.Z > 0)) return std::nullopt;
    WhitePoint white;
    white.xyz = xyz;
    white.xy = ToChromaticity(xyz);
    white.cct = McCamyCct(white.xy);
    return white;
}

// The white the panel shows when every channel is driven at the table's
// last entry (the output for full-scale input).
std::optional<WhitePoint> WhiteReached(const RampTable& table, const Panel& panel) {
    // Without a usable matrix from the panel's primaries there is no way from drive levels to XYZ,
    // so the result is empty.
    const std::optional<Mat3> rgbToXyz = PanelMatrix(panel);
    if (!rgbToXyz) return std::nullopt;
    Vec3 linear{};
    for (int c = 0; c < 3; ++c) {
        // Dividing by fullScale puts integer and floating-point tables on the same scale: an end
        // value of 32768 with a full scale of 65535 is a drive of about 0.5. back() needs a table
        // with at least one entry.
        const double drive = table.channel[c].back() / table.fullScale;
        if (!std::isfinite(drive)) return std::nullopt;
        // The matrix works on linear light. A linear-light table already holds that, while other
        // tables hold signal values that first go through the panel's response; with a gamma of
        // 2.2, a drive of 0.5 is about 0.218 of full light.
        linear[c] = table.linearLight ? drive : PanelDecode(drive, panel.gamma);
    }
    const Vec3 xyz = Multiply(*rgbToXyz, linear);
    return FromXyz({xyz[0], xyz[1], xyz[2]});
}

// Reads the white that the export itself reported, in contrast to WhiteReached, which computes one
// from the ramps. The result is empty when the header's flag is zero.
std::optional<WhitePoint> AdjustedWhite(const RampResult& header) {
    if (!header.adjustedXYZValid) return std::nullopt;
    // The twelve values are four XYZ triples in the order red, green, blue, white, so white starts
    // at index 9.
    return FromXyz({header.adjustedXYZ[9], header.adjustedXYZ[10], header.adjustedXYZ[11]});
}

// Writes the key in both cases, with null for a missing white, so the document has the same keys
// whatever the call produced.
void WriteWhiteJson(JsonWriter& json, const char* key, const std::optional<WhitePoint>& white) {
    json.Key(key);
    if (!white) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("X").Number(white->xyz.X).Key("Y").Number(white->xyz.Y).Key("Z").Number(white->xyz.Z);
    json.Key("x").Number(white->xy.x).Key("y").Number(white->xy.y).Key("cct").Number(white->cct);
    json.EndObject();
}

// relative adds Y as a fraction of the panel's white. It is set for the white computed from the
// ramps and left out for the engine's adjusted white.
std::string DescribeWhite(const WhitePoint& white, bool relative) {
    std::string text = "x " + Format("%.4f", white.xy.x) + "  y " + Format("%.4f", white.xy.y) + "  CCT about " +
                       Format("%.0f", white.cct) + " K";
    if (relative) text += "  Y " + Format("%.3f", white.xyz.Y) + " of the panel's white";
    return text;
}

// Formats the last entry of each channel as stored and, in brackets, as a share of full scale. An
// integer table with full scale 65535 that ends at 58982 in green prints "green 58982 (0.9000)".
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

// Everything one run needs, with the defaults for options that were not given. It owns the strings
// that BuildSettings points into, so it has to stay alive and unchanged until the export has
// returned.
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
};

// Turns options into typed values and checks them as it goes. The panel is loaded last, after the
// checks made here on the other options, so a mistake in those is reported before any panel source
// is read.
RampRequest ParseRequest(const Options& options) {
    RampRequest request;
    const std::string& vendor = options.Required("vendor");
    if (!ParseVendor(vendor, request.vendor))
        throw UsageError("--vendor must be one of win, cui, amd, nv, igcl, qcom, found \"" + vendor + "\"");
    if (options.Has("mode")) request.mode = ParseIntegerOption("mode", options.Required("mode"));
    if (options.Has("engine-flag")) {
        request.engineFlag = ParseIntegerOption("engine-flag", options.Required("engine-flag"));
        // Checked while the value is still an int. BuildSettings narrows it to uint8_t, where 256
        // would silently become 0.
        if (request.engineFlag < 0 || request.engineFlag > 255)
            throw UsageError("--engine-flag is one byte, 0 to 255 (0xFF), found " + options.Required("engine-flag"));
    }
    if (options.Has("dc-scale")) request.dcScale = ParseNumberOption("dc-scale", options.Required("dc-scale"));
    request.kelvin = ParseNumberOption("kelvin", options.Required("kelvin"));
    // The lower bound is exclusive and the upper one inclusive: 0 is refused and 100000 is
    // accepted.
    if (request.kelvin <= 0 || request.kelvin > 100000)
        throw UsageError("--kelvin must be greater than 0 and at most 100000, found " + options.Required("kelvin"));
    request.gamutFlag = options.Optional("gamut", "none");
    if (!ParseGamut(request.gamutFlag, request.gamutMode))
        throw UsageError("--gamut must be one of none, srgb, adobe-rgb, dci-p3, display-p3, found \"" +
                         request.gamutFlag + "\"");
    if (options.Has("profile")) request.profile = options.Required("profile");
    // A target gamut is stored as a matrix in a profile, so it cannot be asked for without one.
    // The reverse is allowed: a profile with gamut none is accepted and its path still passed on.
    if (request.gamutMode != KELVAPI_GAMUT_NONE && !request.profile)
        throw UsageError("--gamut " + request.gamutFlag +
                         " writes the gamut into a profile: give it with --profile FILE (kelvctl make-profile writes one)");
    if (options.Has("words")) {
        // The second argument of Required picks which of the option's two values to return,
        // counting from 0.
        request.word1 = options.Required("words", 0);
        request.word2 = options.Required("words", 1);
    }
    request.json = options.Has("json");
    if (options.Has("csv")) request.csv = options.Required("csv");
    if (options.Has("svg")) request.svg = options.Required("svg");
    const PanelSource source = LoadPanelSource(options);
    request.panelFile = source.origin;
    request.panel = source.panel;
    return request;
}

// Fills the structure the export reads. The text fields are bare pointers into request, so the
// returned copy is valid only as long as request is; passing a temporary request would leave them
// dangling.
ColorSettings BuildSettings(const RampRequest& request) {
    ColorSettings settings;
    // Clears the fields that are not assigned below, so none reaches the library with an
    // indeterminate value. This works only while ColorSettings is a plain C structure; a member
    // with a constructor would be overwritten.
    std::memset(&settings, 0, sizeof(settings));
    // The input ramp starts as the identity. Left at the zeros from memset, it would describe an
    // all-black input.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) settings.inputRamp[c][i] = IdentityEntry(i);
    settings.descriptionWord1 = request.word1.c_str();
    settings.descriptionWord2 = request.word2.c_str();
    const auto xyz = request.panel.ToArray();
    for (int i = 0; i < 12; ++i) settings.panelXYZ[i] = xyz[i];
    ApplyKelvin(settings, request.kelvin);
    // Assigned before ApplyPanelTransfer on purpose: a plain assignment after it would wipe any
    // option bit set for the panel's transfer.
    settings.engineFlag = static_cast<uint8_t>(request.engineFlag);
    ApplyPanelTransfer(settings, request.panel);
    settings.lutDcModeScale = request.dcScale;
    settings.GamutMode = request.gamutMode;
    // nullptr stands for no profile, which is distinct from an empty path.
    settings.icmPath = request.profile ? request.profile->c_str() : nullptr;
    return settings;
}

// Shared by the text report and the SVG plot, so both carry the same heading.
std::string Title(const RampRequest& request) {
    return std::string(Describe(request.vendor).exportName) + " at " + Format("%g", request.kelvin) + " K, " +
           GamutTitle(request.gamutMode) + ", " + request.panel.name;
}

}  // namespace

// Parses the request, calls the one export that belongs to the vendor, and derives the tables and
// both whites from the record. Files are written next and the report is printed last, so its notes
// describe writes that have already returned. The record is read whatever the status is; only the
// files depend on success.
int RunRamp(const Args& args) {
    const Options options("ramp", args,
                          {{"vendor", 1}, {"mode", 1}, {"engine-flag", 1}, {"dc-scale", 1}, {"kelvin", 1}, {"gamut", 1}, {"profile", 1}, {"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1},
                           {"words", 2}, {"json", 0}, {"csv", 1}, {"svg", 1}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl ramp --help'");
    const RampRequest request = ParseRequest(options);
    const VendorInfo& vendor = Describe(request.vendor);

    KelvapiLibrary library;
    const auto rampExport = library.Export<KelvapiRampFn>(vendor.exportName);
    PrepareLogFolder();

    ColorSettings settings = BuildSettings(request);
    ResultRecord record;
    // Zeroed so that a call which stops early leaves both valid flags at 0 and the rest readable.
    // The code below reads the record without looking at the status first.
    std::memset(&record, 0, sizeof(record));
    // Left out with --json, where standard output has to hold nothing but the document.
    if (!request.json)
        PrintOut("kelvctl: calling " + std::string(vendor.exportName) + " from " + library.path() + "\n");
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(request.json);
        // The export is given the address of the header, while ReadTables takes the whole record
        // and the vendor to find the tables. The last argument is gvData, which is not supplied
        // here; modes with bit 0x10 need it.
        status = rampExport(request.mode, &settings, &record.header, nullptr);
    }

    const std::vector<RampTable> tables = ReadTables(request.vendor, record);
    // Only the first table is used for the white, even when a vendor has several, and front()
    // relies on ReadTables returning at least one.
    const std::optional<WhitePoint> reached = WhiteReached(tables.front(), request.panel);
    const std::optional<WhitePoint> adjusted = AdjustedWhite(record.header);

    // Files describe a successful call only: after a failure the record may
    // still hold the export's neutral ramps, which are no result.
    std::string filesNote;
    if (status == 0) {
        if (request.csv) {
            WriteFileAtomically(*request.csv, RampCsv(tables));
            filesNote += "wrote the ramps (CSV): " + *request.csv + "\n";
        }
        if (request.svg) {
            WriteFileAtomically(*request.svg, RampSvg(tables, Title(request)));
            filesNote += "wrote the plot (SVG): " + *request.svg + "\n";
        }
    } else if (request.csv || request.svg) {
        filesNote += "no CSV or SVG written: the call failed\n";
    }

    if (request.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("command").String("ramp");
        json.Key("export").String(vendor.exportName);
        json.Key("vendor").String(vendor.flag);
        json.Key("mode").Integer(request.mode);
        json.Key("kelvin").Number(request.kelvin);
        // This is the value from the command line, not settings.engineFlag, so a bit added for the
        // panel's transfer does not show here.
        json.Key("engineFlag").Integer(request.engineFlag);
        json.Key("lutDcModeScale").Number(request.dcScale);
        json.Key("gamut").String(request.gamutFlag);
        json.Key("gamutMode").Integer(request.gamutMode);
        json.Key("profile");
        if (request.profile) json.String(*request.profile);
        else json.Null();
        WritePanelJson(json, request.panel, request.panelFile);
        json.Key("library").String(library.path());
        WriteStatusJson(json, status);
        json.Key("header").BeginObject();
        // Both flags become JSON booleans, while the text report prints their raw numbers.
        json.Key("adjustedXYZValid").Boolean(record.header.adjustedXYZValid != 0);
        json.Key("outputRampValid").Boolean(record.header.outputRampValid != 0);
        json.Key("adjustedXYZ").Numbers(std::vector<double>(record.header.adjustedXYZ, record.header.adjustedXYZ + 12));
        json.EndObject();
        json.Key("tables").BeginArray();
        for (const RampTable& table : tables) {
            json.BeginObject();
            json.Key("name").String(table.name);
            // The length is taken from the red channel and stands for all three.
            json.Key("entries").Integer(static_cast<long long>(table.channel[0].size()));
            json.Key("fullScale").Number(table.fullScale);
            json.Key("linearLight").Boolean(table.linearLight);
            json.Key("red").Numbers(table.channel[0]);
            json.Key("green").Numbers(table.channel[1]);
            json.Key("blue").Numbers(table.channel[2]);
            // Repeats the last entry of each channel so that a reader need not search the long
            // arrays.
            json.Key("end").BeginObject();
            json.Key("red").Number(table.channel[0].back());
            json.Key("green").Number(table.channel[1].back());
            json.Key("blue").Number(table.channel[2].back());
            json.EndObject();
            json.EndObject();
        }
        json.EndArray();
        WriteWhiteJson(json, "whiteReached", reached);
        WriteWhiteJson(json, "adjustedWhite", adjusted);
        json.Key("logFile").String(LogFilePath());
        json.Key("files").BeginObject();
        json.Key("csv");
        // The path is given only when the file was written, so null means either not requested or
        // the call failed.
        if (request.csv && status == 0) json.String(*request.csv);
        else json.Null();
        json.Key("svg");
        if (request.svg && status == 0) json.String(*request.svg);
        else json.Null();
        json.EndObject();
        json.EndObject();
        PrintOut(json.text() + "\n");
        // The notes go to standard error to keep standard output a single JSON document. They are
        // empty unless --csv or --svg was given.
        if (!filesNote.empty()) PrintErr(filesNote);
        return status == 0 ? kExitOk : kExitStatus;
    }

    std::string report = "\n" + Title(request) + "\n";
    report += StatusReport(status);
    if (status != 0) report += "the result record holds what the library wrote before it stopped:\n";
    report += "result header: adjustedXYZValid " + std::to_string(record.header.adjustedXYZValid) +
              ", outputRampValid " + std::to_string(record.header.outputRampValid) + "\n";
    for (const RampTable& table : tables) {
        // The table's name is printed only when there are several to tell apart.
        report += (tables.size() > 1 ? table.name + " " : std::string()) + "end values (" + vendor.format + "): " +
                  EndValues(table) + "\n";
    }
    if (reached) {
        report += "white reached: " + DescribeWhite(*reached, true) + "\n";
        // Names the response in the same order of choice as WhiteReached: a linear-light table
        // comes first, whatever the panel's gamma. The test on gamma asks whether one is present,
        // not whether it is nonzero.
        report += std::string("               (the panel's primaries driven at the ramps' ends, ") +
                  (tables.front().linearLight ? "linear-light table" :
                   request.panel.gamma ? "gamma " + Format("%g", *request.panel.gamma) + " panel response" :
                                         "sRGB panel response") +
                  ")\n";
    } else {
        report += "white reached: none (the ramps end at black)\n";
    }
    if (adjusted) report += "engine's adjusted white: " + DescribeWhite(*adjusted, false) + "\n";
    // The remark about the MHC2 matrix needs both a zero status and a gamut other than none.
    // Otherwise only the path is shown, since a profile can be passed without asking for a gamut.
    if (request.profile)
        report += "profile: " + *request.profile + (status == 0 && request.gamutMode != KELVAPI_GAMUT_NONE
                                                        ? " (now carries the " + std::string(GamutTitle(request.gamutMode)) + " MHC2 matrix)"
                                                        : std::string()) +
                  "\n";
    report += "log file: " + LogFilePath() + "\n";
    report += filesNote;
    PrintOut(report);
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
