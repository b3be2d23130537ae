// kelvctl verify: colorimeter readings of a chart (an Argyll .ti3) judged
// against the white the engine aims at and the panel's transfer, so that a
// factory or support engineer checks what the screen really shows.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/measure/cgats.h"
#include "tools/kelvctl/measure/verification.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/report/bar_chart_svg.h"
#include "tools/kelvctl/report/chromaticity_svg.h"

namespace kelvctl {

namespace {

const char kHelpHead[] =
    "usage: kelvctl verify --kelvin K (--panel FILE | --panel-edid FILE|auto | --panel-icc PROFILE)\n"
    "                      --measurements READINGS.ti3 [--tolerance D] [--delta-e E] [--svg FILE] [--json]\n"
    "\n"
    "Reads colorimeter readings of a chart (a CGATS .ti3 as Argyll's dispread writes it, with the\n"
    "fields RGB_R RGB_G RGB_B and XYZ_X XYZ_Y XYZ_Z; 'kelvctl chart' writes a chart to measure) and\n"
    "reports for every patch x, y, CCT and Duv. The white (RGB 100 100 100) is compared with the\n"
    "white the engine aims at for K, as a distance in CIE 1960 uv. Each grey is judged by its\n"
    "CIEDE2000 to the neutral of the same L*, taking as reference white the target white at the\n"
    "measured white's luminance, and its luminance is shown against the panel's transfer curve\n"
    "with the effective gamma it follows. Primaries are compared with the panel's. Does not need\n"
    "the library.\n"
    "\n";
const char kHelpTail[] =
    "  --kelvin K             the temperature the display was set to, 1000 to 25000 K\n"
    "  --measurements FILE    the readings (.ti3)\n"
    "  --tolerance D          judge the patches: the white passes within D in uv, each grey (and\n"
    "                         the black) within --delta-e; without it nothing is judged\n"
    "  --delta-e E            the largest CIEDE2000 of a grey that passes (default 2)\n"
    "  --svg FILE             a CIE 1931 xy diagram of the readings and the target, beside the\n"
    "                         CIEDE2000 of each patch as bars\n"
    "  --json                 print the report as one JSON document\n"
    "\n"
    "Exit code: 0 every judged patch passed (or nothing judged), 1 a patch failed, 2 bad command\n"
    "line, 3 bad readings or panel file, or unwritable output.\n"
    "\n"
    "Example:\n"
    "  kelvctl chart verify.ti1 && dispread -d1 verify\n"
    "  kelvctl verify --kelvin 5000 --panel examples/panels/office-srgb.json \\\n"
    "      --measurements verify.ti3 --tolerance 0.002 --svg verify.svg\n";

constexpr double kMinKelvin = 1000, kMaxKelvin = 25000;

struct VerifyRequest {
    PanelSource source;
    double kelvin = 0;
    std::string measurements;
    VerifyLimits limits;
    std::optional<std::string> svg;
    bool json = false;
};

// Every option of the command is declared and read here.
VerifyRequest ParseVerifyOptions(const Args& args, bool& help) {
    std::vector<OptionSpec> specs = {{"kelvin", 1}, {"measurements", 1}, {"tolerance", 1},
                                     {"delta-e", 1}, {"svg", 1},          {"json", 0}};
    specs.insert(specs.end(), kPanelSourceOptions.begin(), kPanelSourceOptions.end());
    const Options options("verify", args, specs);
    help = options.help();
    if (help) return VerifyRequest();
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl verify --help'");
    VerifyRequest request;
    if (!options.Has("kelvin")) throw UsageError("verify needs --kelvin K, the temperature the display was set to");
    request.kelvin = ParseNumberOption("kelvin", options.Required("kelvin"));
    if (request.kelvin < kMinKelvin || request.kelvin > kMaxKelvin)
        throw UsageError("--kelvin must be from 1000 to 25000 K (what the engine takes), found " + options.Required("kelvin"));
    if (!options.Has("measurements")) throw UsageError("verify needs --measurements FILE, the readings (.ti3)");
    request.measurements = options.Required("measurements");
    if (options.Has("tolerance")) {
        request.limits.uvTolerance = ParseNumberOption("tolerance", options.Required("tolerance"));
        if (!(*request.limits.uvTolerance >= 0)) throw UsageError("--tolerance must not be negative");
    }
    if (options.Has("delta-e")) {
        request.limits.deltaE = ParseNumberOption("delta-e", options.Required("delta-e"));
        if (!(request.limits.deltaE >= 0)) throw UsageError("--delta-e must not be negative");
        if (!request.limits.uvTolerance) throw UsageError("--delta-e needs --tolerance, which turns the judging on");
    }
    if (options.Has("svg")) request.svg = options.Required("svg");
    request.json = options.Has("json");
    request.source = LoadPanelSource(options);
    return request;
}

std::string RgbText(const Reading& reading) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.4g %.4g %.4g", reading.rgb[0] * 100, reading.rgb[1] * 100, reading.rgb[2] * 100);
    return text;
}

std::string PassText(const PatchResult& patch) {
    if (!patch.pass) return "-";
    return *patch.pass ? "pass" : "FAIL";
}

std::string Optional(const char* format, const std::optional<double>& value) {
    return value ? Format(format, *value) : std::string("-");
}

const PatchResult* WorstGrey(const Verification& verification) {
    const PatchResult* worst = nullptr;
    for (const PatchResult& patch : verification.patches)
        if (patch.balance && (!worst || patch.balance->deltaE2000 > worst->balance->deltaE2000)) worst = &patch;
    return worst;
}

std::string TextReport(const VerifyRequest& request, const Verification& v) {
    const Chromaticity white = ToChromaticity(v.white);
    std::string text = "verification of " + request.measurements + " against " + request.source.panel.name + " (" +
                       request.source.kind + " " + request.source.origin + ") at " + Format("%g", v.kelvin) + " K\n";
    text += "target white x " + Format("%.4f", v.target.xy.x) + " y " + Format("%.4f", v.target.xy.y) + " (" + v.target.locus +
            "), measured white x " + Format("%.4f", white.x) + " y " + Format("%.4f", white.y) + ", " +
            Format("%.5f", v.whiteDeltaUv) + " from the target in uv\n";
    text += "patch   kind   RGB                x       y       CCT     Duv       Y/Yw     panel    gamma  d(uv)    dE2000  result\n";
    for (const PatchResult& p : v.patches) {
        char line[320];
        std::snprintf(line, sizeof(line), "%-7s %-6s %-18s %-7s %-7s %-7s %-9s %.5f  %-8s %-6s %-8s %-7s %s\n",
                      p.reading.id.substr(0, 7).c_str(), PatchKindName(p.kind), RgbText(p.reading).c_str(),
                      p.xy ? Format("%.4f", p.xy->x).c_str() : "-", p.xy ? Format("%.4f", p.xy->y).c_str() : "-",
                      p.cctDuv ? Format("%.0f", p.cctDuv->cct).c_str() : "-",
                      p.cctDuv ? Format("%+.5f", p.cctDuv->duv).c_str() : "-", p.relativeLuminance,
                      Optional("%.5f", p.panelLuminance).c_str(), Optional("%.3f", p.effectiveGamma).c_str(),
                      Optional("%.5f", p.deltaUv).c_str(), p.balance ? Format("%.2f", p.balance->deltaE2000).c_str() : "-",
                      PassText(p).c_str());
        text += line;
    }
    if (v.judged)
        text += std::to_string(v.passed + v.failed) + " patches judged (white within " +
                Format("%g", *request.limits.uvTolerance) + " in uv, greys within dE2000 " +
                Format("%g", request.limits.deltaE) + "): " + std::to_string(v.passed) + " pass, " +
                std::to_string(v.failed) + " fail\n";
    else
        text += "nothing judged (--tolerance sets the limits)\n";
    if (const PatchResult* worst = WorstGrey(v))
        text += "largest grey dE2000: " + Format("%.2f", worst->balance->deltaE2000) + " at RGB " + RgbText(worst->reading) +
                " (patch " + worst->reading.id + ")\n";
    return text;
}

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json PatchJson(const PatchResult& p) {
    Json json;
    json["id"] = p.reading.id;
    json["kind"] = PatchKindName(p.kind);
    json["rgb"] = {p.reading.rgb[0] * 100, p.reading.rgb[1] * 100, p.reading.rgb[2] * 100};
    json["xyz"] = {p.reading.xyz.X, p.reading.xyz.Y, p.reading.xyz.Z};
    json["x"] = Optional(p.xy ? std::optional<double>(p.xy->x) : std::nullopt);
    json["y"] = Optional(p.xy ? std::optional<double>(p.xy->y) : std::nullopt);
    json["cct"] = Optional(p.cctDuv ? std::optional<double>(p.cctDuv->cct) : std::nullopt);
    json["duv"] = Optional(p.cctDuv ? std::optional<double>(p.cctDuv->duv) : std::nullopt);
    json["relativeLuminance"] = p.relativeLuminance;
    json["luminanceCdm2"] = Optional(p.cdm2);
    json["panelLuminance"] = Optional(p.panelLuminance);
    json["effectiveGamma"] = Optional(p.effectiveGamma);
    json["deltaUv"] = Optional(p.deltaUv);
    json["lab"] = p.balance ? Json({p.balance->lab.L, p.balance->lab.a, p.balance->lab.b}) : Json(nullptr);
    json["deltaE2000"] = Optional(p.balance ? std::optional<double>(p.balance->deltaE2000) : std::nullopt);
    if (p.panelXy) json["panel"] = {{"x", p.panelXy->x}, {"y", p.panelXy->y}};
    json["pass"] = p.pass ? Json(*p.pass) : Json(nullptr);
    return json;
}

void JsonReport(const VerifyRequest& request, const Verification& v) {
    Json json;
    json["command"] = "verify";
    WritePanelJson(json, request.source.panel, request.source.origin);
    json["measurements"] = request.measurements;
    json["kelvin"] = v.kelvin;
    json["target"] = {{"x", v.target.xy.x}, {"y", v.target.xy.y}, {"locus", v.target.locus}};
    const Chromaticity white = ToChromaticity(v.white);
    json["white"] = {{"x", white.x}, {"y", white.y}, {"Y", v.white.Y}, {"deltaUv", v.whiteDeltaUv}};
    json["tolerance"] = Optional(request.limits.uvTolerance);
    json["deltaELimit"] = request.limits.uvTolerance ? Json(request.limits.deltaE) : Json(nullptr);
    Json& patches = json["patches"] = Json::array();
    for (const PatchResult& p : v.patches) patches.push_back(PatchJson(p));
    json["judged"] = v.judged;
    json["passed"] = v.passed;
    json["failed"] = v.failed;
    json["files"] = {{"svg", request.svg ? Json(*request.svg) : Json(nullptr)}};
    PrintOut(JsonText(json) + "\n");
}

std::string Svg(const VerifyRequest& request, const Verification& v) {
    const std::string title = "verification of " + request.source.panel.name + " at " + Format("%g", v.kelvin) + " K";
    ChromaticityPlot plot;
    plot.title = title;
    const Panel& panel = request.source.panel;
    plot.panel = {panel.name, ToChromaticity(panel.red), ToChromaticity(panel.green), ToChromaticity(panel.blue),
                  ToChromaticity(panel.white)};
    plot.tolerance = request.limits.uvTolerance.value_or(0.0);
    BarChart bars;
    bars.title = "grey balance";
    bars.axis = "CIEDE2000 to the neutral of the same L*";
    if (request.limits.uvTolerance) bars.limit = request.limits.deltaE;
    for (const PatchResult& p : v.patches) {
        if (!p.xy) continue;
        const std::string label = std::string(PatchKindName(p.kind)) + " " + RgbText(p.reading) + ": x " +
                                  Format("%.4f", p.xy->x) + " y " + Format("%.4f", p.xy->y);
        const double toTarget = UvDistance(UvFromXy(*p.xy), UvFromXy(v.target.xy));
        const PlottedWhite point{*p.xy, v.target.xy, p.pass.value_or(true), v.kelvin, toTarget, label};
        (p.kind == PatchKind::White ? plot.whites : plot.points).push_back(point);
    }
    // Bars from black to white.
    std::vector<const PatchResult*> neutrals;
    for (const PatchResult& p : v.patches)
        if (p.balance) neutrals.push_back(&p);
    std::stable_sort(neutrals.begin(), neutrals.end(),
                     [](const PatchResult* a, const PatchResult* b) { return a->reading.rgb[0] < b->reading.rgb[0]; });
    for (const PatchResult* p : neutrals)
        bars.bars.push_back({Format("%.1f", p->reading.rgb[0] * 100) + "%", p->balance->deltaE2000, p->pass,
                             std::string(PatchKindName(p->kind)) + " " + RgbText(p->reading) + ": CIEDE2000 " +
                                 Format("%.2f", p->balance->deltaE2000)});
    return SideBySideSvg(ChromaticitySvg(plot), BarChartSvg(bars));
}

}  // namespace

int RunVerify(const Args& args) {
    bool help = false;
    const VerifyRequest request = ParseVerifyOptions(args, help);
    if (help) {
        PrintOut(std::string(kHelpHead) + kPanelSourceHelp + kHelpTail);
        return kExitOk;
    }
    // The output is reserved before the readings are judged, so a bad path is
    // reported first; a bad reading leaves nothing behind.
    std::unique_ptr<OutputFile> svgOut;
    if (request.svg) svgOut = std::make_unique<OutputFile>(*request.svg);
    constexpr std::size_t kMaxReadingBytes = std::size_t(64) << 20;
    const std::vector<CgatsTable> tables =
        ParseCgats(ReadRegularFile(request.measurements, kMaxReadingBytes), request.measurements);
    const Readings readings = ReadingsFromCgats(tables, request.measurements);
    const Verification verification = Verify(readings, request.source.panel, request.kelvin, request.limits);

    if (svgOut) svgOut->Commit(Svg(request, verification));
    if (request.json) {
        JsonReport(request, verification);
    } else {
        std::string text = TextReport(request, verification);
        if (request.svg) text += "wrote the chromaticity diagram and grey balance (SVG): " + *request.svg + "\n";
        PrintOut(text);
    }
    return verification.failed > 0 ? kExitStatus : kExitOk;
}

}  // namespace kelvctl
