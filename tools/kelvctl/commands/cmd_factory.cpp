// kelvctl factory: KELVAPI_Factory on ramps from a CSV file and a panel's
// primaries; the engine's output ramps go to another CSV file.
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/library_output.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl factory --panel PANEL.json --ramps IN.csv --out OUT.csv [--json]\n"
    "\n"
    "Calls KELVAPI_Factory (the engine's factory mode 0xC2) on the input ramps and the panel's\n"
    "primaries and writes the engine's output ramps to OUT.csv when the call succeeds.\n"
    "\n"
    "  --panel FILE  the panel description, see examples/panels/ (or --panel-edid FILE|auto,\n"
    "                --panel-icc PROFILE: the panel from a display's EDID or a display profile)\n"
    "  --ramps FILE  256 rows \"index,red,green,blue\" of 16-bit values (a header line first is\n"
    "                allowed), e.g. examples/ramps/identity.csv or a CSV from 'kelvctl ramp --csv'\n"
    "  --out FILE    where the output ramps go, in the same format\n"
    "  --json        print the result as one JSON document\n"
    "\n"
    "OUT.csv is checked before the call and written only when the call succeeds.\n"
    "Exit code: 0 status 0, 1 another status, 2 bad command line, 3 bad input file or\n"
    "OUT.csv not writable, 4 library not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl factory --panel examples/panels/office-srgb.json \\\n"
    "      --ramps examples/ramps/identity.csv --out factory.csv\n";

std::string Ends(const Ramps16& ramps) {
    return "red " + std::to_string(ramps[0][255]) + "   green " + std::to_string(ramps[1][255]) + "   blue " +
           std::to_string(ramps[2][255]);
}
}  // namespace

int RunFactory(const Args& args) {
    const Options options("factory", args, {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}, {"ramps", 1}, {"out", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl factory --help'");
    const PanelSource source = LoadPanelSource(options);
    const std::string panelFile = source.origin;
    const std::string rampsFile = options.Required("ramps");
    const std::string outFile = options.Required("out");
    const bool json = options.Has("json");
    const Panel panel = source.panel;
    const Ramps16 input = ParseRamps16Csv(ReadWholeFile(rampsFile), rampsFile);
    OutputFile output(outFile);

    KelvapiLibrary library;
    const auto factory = library.Export<KelvapiFactoryFn>("KELVAPI_Factory");
    PrepareLogFolder();

    uint16_t inputPlanes[3][256];
    uint16_t outputPlanes[3][256] = {};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) inputPlanes[c][i] = input[c][i];
    const auto primaries = panel.ToArray();
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(json);
        status = factory(&inputPlanes[0][0], primaries.data(), &outputPlanes[0][0]);
    }
    Ramps16 ramps{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramps[c][i] = outputPlanes[c][i];
    if (status == 0) output.Commit(Ramps16Csv(ramps));

    if (json) {
        Json w;
        w["command"] = "factory";
        w["export"] = "KELVAPI_Factory";
        WritePanelJson(w, panel, panelFile);
        w["library"] = library.path();
        WriteStatusJson(w, status);
        const char* names[3] = {"red", "green", "blue"};
        Json& output = w["output"];
        for (int c = 0; c < 3; ++c) output[names[c]] = std::vector<double>(ramps[c].begin(), ramps[c].end());
        w["logFile"] = LogFilePath();
        w["out"] = status == 0 ? Json(outFile) : Json(nullptr);
        PrintOut(JsonText(w) + "\n");
    } else {
        std::string report = "\nKELVAPI_Factory for " + panel.name + "\n" + StatusReport(status);
        report += "input ramps end at:  " + Ends(input) + "\n";
        report += std::string(status == 0 ? "output ramps end at: " : "output record ends at: ") + Ends(ramps) + "\n";
        report += "log file: " + LogFilePath() + "\n";
        report += status == 0 ? "wrote the output ramps (CSV): " + outFile + "\n" : "no output written: the call failed\n";
        PrintOut(report);
    }
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
