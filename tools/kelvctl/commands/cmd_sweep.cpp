// kelvctl sweep: a panel across a range of temperatures and vendors, the
// white each ramp reaches against the white the engine aims at, with a pass
// or fail per row, so that it serves as a factory check.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "tools/kelvctl/report/chromaticity_svg.h"
#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/colour/grey_balance.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/kelvin_range.h"
#include "tools/kelvctl/library/library_ramp.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/measure/test_chart.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/colour/white_locus.h"

namespace kelvctl {

namespace {

const char kHelpHead[] =
    "usage: kelvctl sweep (--panel FILE | --panel-edid FILE|auto | --panel-icc PROFILE)\n"
    "                     [--from K] [--to K] [--step K] [--vendor V|all] [--tolerance D]\n"
    "                     [--gamut srgb|adobe-rgb|dci-p3|display-p3|none] [--csv FILE] [--svg FILE] [--json]\n"
    "\n"
    "Calls the ramp export at every temperature of the range (mode 2, identity input, no gamut)\n"
    "and reports for each the white the ramps reach on the panel (x, y, CCT, Duv), its distance\n"
    "in CIE 1960 uv to the white the engine aims at for that temperature (Planckian up to\n"
    "5000 K, the daylight locus from 6500 K, blended between), the luminance kept, and the grey\n"
    "balance the ramps give: the largest CIEDE2000 of the greys of 'kelvctl chart' to the neutral\n"
    "of the same L*, as 'kelvctl verify' judges measured ones (shown, not judged). A row passes\n"
    "when the call succeeds and that distance is within the tolerance.\n"
    "\n";
const char kHelpTail[] =
    "  --from K, --to K  the range, 1000 to 25000 K (default 1000 to 10000)\n"
    "  --step K          the step (default 100)\n"
    "  --vendor V        win, cui, amd, nv, igcl, qcom, or all (default win)\n"
    "  --tolerance D     the largest distance in uv that passes (default 0.001)\n"
    "  --gamut G         the target gamut drawn on the chromaticity diagram (default srgb)\n"
    "  --csv FILE        one row per temperature and vendor\n"
    "  --svg FILE        a CIE 1931 xy diagram of the whites reached, beside the ramps at the\n"
    "                    range's ends\n"
    "  --json            print the report as one JSON document\n"
    "\n"
    "The library's progress lines are not shown. Exit code: 0 every row passed, 1 a row failed,\n"
    "2 bad command line, 3 bad input file or unwritable output, 4 library not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl sweep --panel examples/panels/office-srgb.json --from 2000 --to 8000 --step 500 --svg sweep.svg\n";

constexpr std::size_t kMaxRows = 20000;

struct SweepRow {
    double kelvin = 0;
    Vendor vendor = Vendor::Win;
    int32_t status = 0;
    std::optional<Xyz> white;
    Chromaticity xy{};
    CctDuv cctDuv;
    TargetWhite target{};
    double deltaUv = 0;
    // The greys of 'kelvctl chart' as the ramps show them, judged as verify
    // judges measured ones; the largest is the row's grey balance.
    std::vector<std::pair<double, double>> greyDeltaE;  // drive, CIEDE2000
    std::optional<double> greyDeltaEMax;
    bool pass = false;
};

struct SweepRequest {
    PanelSource source;
    double from = 1000, to = 10000, step = 100, tolerance = 0.001;
    std::vector<Vendor> vendors;
    uint32_t gamutMode = KELVAPI_GAMUT_SRGB;
    std::optional<std::string> csv, svg;
    bool json = false;
};

double KelvinOption(const Options& options, const char* name, double fallback) {
    if (!options.Has(name)) return fallback;
    return ParseKelvinOption(name, options.Required(name));
}

SweepRequest ParseRequest(const Options& options) {
    SweepRequest request;
    request.from = KelvinOption(options, "from", 1000);
    request.to = KelvinOption(options, "to", 10000);
    if (request.to < request.from) throw UsageError("--to must not be below --from");
    if (options.Has("step")) request.step = ParseNumberOption("step", options.Required("step"));
    if (!(request.step > 0)) throw UsageError("--step must be greater than 0");
    if ((request.to - request.from) / request.step + 1 > double(kMaxRows))
        throw UsageError("the range holds more than " + std::to_string(kMaxRows) + " temperatures; take a larger --step");
    if (options.Has("tolerance")) request.tolerance = ParseNumberOption("tolerance", options.Required("tolerance"));
    if (!(request.tolerance >= 0)) throw UsageError("--tolerance must not be negative");
    const std::string vendor = options.Optional("vendor", "win");
    if (vendor == "all") {
        request.vendors = {Vendor::Win, Vendor::Cui, Vendor::Amd, Vendor::Nv, Vendor::Igcl, Vendor::Qcom};
    } else {
        Vendor one = Vendor::Win;
        if (!ParseVendor(vendor, one))
            throw UsageError("--vendor must be one of win, cui, amd, nv, igcl, qcom or all, found \"" + vendor + "\"");
        request.vendors = {one};
    }
    const std::string gamut = options.Optional("gamut", "srgb");
    if (!ParseGamut(gamut, request.gamutMode))
        throw UsageError("--gamut must be one of none, srgb, adobe-rgb, dci-p3, display-p3, found \"" + gamut + "\"");
    if (options.Has("csv")) request.csv = options.Required("csv");
    if (options.Has("svg")) request.svg = options.Required("svg");
    request.json = options.Has("json");
    request.source = LoadPanelSource(options);
    return request;
}

std::vector<double> Temperatures(const SweepRequest& request) {
    std::vector<double> list;
    // Counted, not accumulated, so that the last step lands on --to.
    const std::size_t steps = static_cast<std::size_t>(std::floor((request.to - request.from) / request.step + 1e-9));
    for (std::size_t i = 0; i <= steps; ++i) list.push_back(request.from + double(i) * request.step);
    return list;
}

void PredictGreys(SweepRow& row, const RampTable& table, const Panel& panel) {
    std::vector<double> drives = ChartGreyLevels(kDefaultChartGreys);
    drives.push_back(1.0);
    for (double drive : drives) {
        const std::optional<Xyz> grey = XyzAtDrive(table, panel, drive);
        if (!grey) continue;
        const double deltaE = GreyBalanceOf(*grey, row.target.xy, row.white->Y).deltaE2000;
        row.greyDeltaE.emplace_back(drive, deltaE);
        row.greyDeltaEMax = std::max(row.greyDeltaEMax.value_or(0.0), deltaE);
    }
}

SweepRow Measure(const KelvapiLibrary& library, const SweepRequest& request, Vendor vendor, double kelvin,
                 std::vector<RampTable>& tables) {
    SweepRow row;
    row.kelvin = kelvin;
    row.vendor = vendor;
    row.target = EngineTargetWhite(kelvin);
    const LibraryRamp result = CallRampExport(library, vendor, kelvin, request.source.panel, true);
    row.status = result.status;
    tables = result.tables;
    if (row.status != 0) return row;
    row.white = WhiteAtRampEnd(result.tables.front(), request.source.panel);
    if (!row.white) return row;
    row.xy = ToChromaticity(*row.white);
    row.cctDuv = CctAndDuv(row.xy);
    row.deltaUv = UvDistance(UvFromXy(row.xy), UvFromXy(row.target.xy));
    row.pass = row.deltaUv <= request.tolerance;
    PredictGreys(row, result.tables.front(), request.source.panel);
    return row;
}

GamutTriangle PanelTriangle(const Panel& panel) {
    return {panel.name, ToChromaticity(panel.red), ToChromaticity(panel.green), ToChromaticity(panel.blue),
            ToChromaticity(panel.white)};
}

std::optional<GamutTriangle> TargetTriangle(uint32_t gamutMode) {
    const Chromaticity d65 = {0.3127, 0.3290};
    switch (gamutMode) {
        case KELVAPI_GAMUT_SRGB: return GamutTriangle{"sRGB", {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, d65};
        case KELVAPI_GAMUT_ADOBE_RGB: return GamutTriangle{"Adobe RGB", {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, d65};
        case KELVAPI_GAMUT_DCI_P3:
            return GamutTriangle{"DCI-P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}};
        case KELVAPI_GAMUT_DISPLAY_P3:
            return GamutTriangle{"Display P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, d65};
        default: return std::nullopt;
    }
}

std::string Csv(const std::vector<SweepRow>& rows) {
    std::ostringstream out;
    out << "kelvin,vendor,status,x,y,cct,duv,target_x,target_y,target_locus,delta_uv,luminance,grey_de2000,result\n";
    for (const SweepRow& r : rows) {
        out << Format("%g", r.kelvin) << "," << Describe(r.vendor).flag << "," << r.status << ",";
        if (r.white)
            out << Format("%.6f", r.xy.x) << "," << Format("%.6f", r.xy.y) << "," << Format("%.1f", r.cctDuv.cct) << ","
                << Format("%.6f", r.cctDuv.duv) << ",";
        else
            out << ",,,,";
        out << Format("%.6f", r.target.xy.x) << "," << Format("%.6f", r.target.xy.y) << "," << r.target.locus << ",";
        if (r.white) out << Format("%.6f", r.deltaUv) << "," << Format("%.6f", r.white->Y) << ",";
        else out << ",,";
        if (r.greyDeltaEMax) out << Format("%.4f", *r.greyDeltaEMax);
        out << ",";
        out << (r.pass ? "pass" : "fail") << "\n";
    }
    return out.str();
}

std::string Svg(const SweepRequest& request, const std::vector<SweepRow>& rows, const std::vector<RampTable>& ramps) {
    ChromaticityPlot plot;
    plot.title = "sweep of " + request.source.panel.name + ", " + Format("%g", request.from) + " to " +
                 Format("%g", request.to) + " K, tolerance " + Format("%g", request.tolerance) + " in uv";
    plot.panel = PanelTriangle(request.source.panel);
    plot.target = TargetTriangle(request.gamutMode);
    plot.tolerance = request.tolerance;
    for (const SweepRow& r : rows) {
        if (!r.white) continue;
        plot.whites.push_back({r.xy, r.target.xy, r.pass, r.kelvin, r.deltaUv,
                               Format("%g", r.kelvin) + " K " + Describe(r.vendor).flag + ": x " + Format("%.4f", r.xy.x) +
                                   " y " + Format("%.4f", r.xy.y) + ", " + Format("%.5f", r.deltaUv) + " from the target"});
    }
    const std::string title = std::string(Describe(request.vendors.front()).exportName) + " ramps at " +
                              Format("%g", request.from) + " K (solid) and " + Format("%g", request.to) + " K (dotted)";
    return SideBySideSvg(ChromaticitySvg(plot), RampSvg(ramps, title));
}

std::string TextReport(const SweepRequest& request, const std::vector<SweepRow>& rows) {
    std::string text = "sweep of " + request.source.panel.name + " (" + request.source.kind + " " + request.source.origin +
                       "), " + Format("%g", request.from) + " to " + Format("%g", request.to) + " K in steps of " +
                       Format("%g", request.step) + " K, tolerance " + Format("%g", request.tolerance) + " in uv\n";
    text += "kelvin  vendor  x       y       CCT      Duv       target x y       locus      d(uv)     Y      grey dE  result\n";
    const SweepRow* worst = nullptr;
    std::size_t passed = 0;
    for (const SweepRow& r : rows) {
        char line[256];
        if (r.white)
            std::snprintf(line, sizeof(line), "%-7g %-7s %.4f  %.4f  %-7.0f  %+.5f  %.4f %.4f  %-9s  %.5f   %.3f  %-7.2f  %s\n",
                          r.kelvin, Describe(r.vendor).flag, r.xy.x, r.xy.y, r.cctDuv.cct, r.cctDuv.duv, r.target.xy.x,
                          r.target.xy.y, r.target.locus, r.deltaUv, r.white->Y, r.greyDeltaEMax.value_or(0.0),
                          r.pass ? "pass" : "FAIL");
        else
            std::snprintf(line, sizeof(line), "%-7g %-7s %s  FAIL\n", r.kelvin, Describe(r.vendor).flag,
                          r.status != 0 ? StatusReport(r.status).substr(0, StatusReport(r.status).size() - 1).c_str()
                                        : "the ramps end at black");
        text += line;
        if (r.pass) ++passed;
        if (r.white && (worst == nullptr || r.deltaUv > worst->deltaUv)) worst = &r;
    }
    text += std::to_string(rows.size()) + " rows: " + std::to_string(passed) + " pass, " +
            std::to_string(rows.size() - passed) + " fail\n";
    if (worst)
        text += "largest distance: " + Format("%.5f", worst->deltaUv) + " in uv at " + Format("%g", worst->kelvin) + " K (" +
                Describe(worst->vendor).flag + ")\n";
    return text;
}

void JsonReport(const SweepRequest& request, const std::vector<SweepRow>& rows, const std::string& library) {
    Json json;
    json["command"] = "sweep";
    WritePanelJson(json, request.source.panel, request.source.origin);
    json["from"] = request.from;
    json["to"] = request.to;
    json["step"] = request.step;
    json["tolerance"] = request.tolerance;
    json["library"] = library;
    std::size_t passed = 0;
    Json& rowsJson = json["rows"] = Json::array();
    for (const SweepRow& r : rows) {
        Json row;
        row["kelvin"] = r.kelvin;
        row["vendor"] = Describe(r.vendor).flag;
        WriteStatusJson(row, r.status);
        row["white"] = nullptr;
        if (r.white)
            row["white"] = {{"x", r.xy.x}, {"y", r.xy.y}, {"cct", r.cctDuv.cct}, {"duv", r.cctDuv.duv}, {"luminance", r.white->Y}};
        row["target"] = {{"x", r.target.xy.x}, {"y", r.target.xy.y}, {"locus", r.target.locus}};
        row["deltaUv"] = r.white ? Json(r.deltaUv) : Json(nullptr);
        row["greyDeltaE2000"] = r.greyDeltaEMax ? Json(*r.greyDeltaEMax) : Json(nullptr);
        Json& greys = row["greys"] = Json::array();
        for (const auto& grey : r.greyDeltaE) greys.push_back({{"drive", grey.first}, {"deltaE2000", grey.second}});
        row["pass"] = r.pass;
        rowsJson.push_back(std::move(row));
        if (r.pass) ++passed;
    }
    json["passed"] = passed;
    json["failed"] = rows.size() - passed;
    json["files"] = {{"csv", OrNull(request.csv)}, {"svg", OrNull(request.svg)}};
    PrintOut(JsonText(json) + "\n");
}

}  // namespace

int RunSweep(const Args& args) {
    std::vector<OptionSpec> specs = {{"from", 1},      {"to", 1},  {"step", 1}, {"vendor", 1}, {"tolerance", 1},
                                     {"gamut", 1},     {"csv", 1}, {"svg", 1},  {"json", 0}};
    specs.insert(specs.end(), kPanelSourceOptions.begin(), kPanelSourceOptions.end());
    const Options options("sweep", args, specs);
    if (options.help()) {
        PrintOut(std::string(kHelpHead) + kPanelSourceHelp + kHelpTail);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl sweep --help'");
    const SweepRequest request = ParseRequest(options);

    KelvapiLibrary library;
    PrepareLogFolder();
    // Outputs first: a bad path is reported before hundreds of calls.
    std::unique_ptr<OutputFile> csvOut, svgOut;
    if (request.csv) csvOut = std::make_unique<OutputFile>(*request.csv);
    if (request.svg) svgOut = std::make_unique<OutputFile>(*request.svg);
    std::vector<SweepRow> rows;
    std::vector<RampTable> endRamps;
    const std::vector<double> temperatures = Temperatures(request);
    for (Vendor vendor : request.vendors)
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            std::vector<RampTable> tables;
            rows.push_back(Measure(library, request, vendor, temperatures[i], tables));
            // The ramps plot: the first vendor at both ends of the range.
            const bool end = i == 0 || i + 1 == temperatures.size();
            if (vendor == request.vendors.front() && end && rows.back().status == 0 && endRamps.size() < 2) {
                RampTable table = tables.front();
                table.name = Format("%g", temperatures[i]) + " K";
                endRamps.push_back(table);
            }
        }

    if (csvOut) csvOut->Commit(Csv(rows));
    if (svgOut) svgOut->Commit(Svg(request, rows, endRamps));
    if (request.json) {
        JsonReport(request, rows, library.path());
    } else {
        std::string text = TextReport(request, rows);
        if (request.csv) text += "wrote the report (CSV): " + *request.csv + "\n";
        if (request.svg) text += "wrote the chromaticity diagram and ramps (SVG): " + *request.svg + "\n";
        PrintOut(text);
    }
    for (const SweepRow& r : rows)
        if (!r.pass) return kExitStatus;
    return kExitOk;
}

}  // namespace kelvctl
