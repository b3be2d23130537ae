// kelvctl chart: the test chart a verification is measured from, written
// for Argyll's dispread.
#include <ctime>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/measure/test_chart.h"

namespace kelvctl {

namespace {

const char kHelp[] =
    "usage: kelvctl chart OUT.ti1 [--greys N] [--primaries] [--json]\n"
    "\n"
    "Writes a CGATS test chart for Argyll's dispread: the white (RGB 100 100 100), the black and\n"
    "N greys evenly spaced between them, optionally followed by the three primaries. Measure it\n"
    "with 'dispread -d1 OUT' (OUT.ti1 in, OUT.ti3 out) and check the readings with 'kelvctl verify'.\n"
    "OUT.ti1 is replaced if it exists (through a temporary file renamed over it; a folder is refused).\n"
    "\n"
    "  --greys N     the greys between black and white, 0 to 1000 (default 17)\n"
    "  --primaries   add the red, green and blue patches\n"
    "  --json        print the result as one JSON document\n"
    "\n"
    "Exit code: 0 written, 2 bad command line, 3 OUT.ti1 not writable.\n"
    "\n"
    "Example:\n"
    "  kelvctl chart verify.ti1 --primaries && dispread -d1 verify\n";

struct ChartCommand {
    std::string out;
    ChartRequest chart;
    bool json = false;
};

ChartCommand ParseChartOptions(const Args& args, bool& help) {
    const Options options("chart", args, {{"greys", 1}, {"primaries", 0}, {"json", 0}});
    help = options.help();
    ChartCommand command;
    if (help) return command;
    command.out = options.Positionals(1, "OUT.ti1").front();
    if (options.Has("greys")) {
        command.chart.greys = ParseIntegerOption("greys", options.Required("greys"));
        if (command.chart.greys < 0 || command.chart.greys > kMaxChartGreys)
            throw UsageError("--greys must be from 0 to " + std::to_string(kMaxChartGreys) + ", found " +
                             options.Required("greys"));
    }
    command.chart.primaries = options.Has("primaries");
    command.json = options.Has("json");
    return command;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[64] = "";
    if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof(text), "%a %b %d %H:%M:%S %Y", local);
    return text;
}

}  // namespace

int RunChart(const Args& args) {
    bool help = false;
    ChartCommand command = ParseChartOptions(args, help);
    if (help) {
        PrintOut(kHelp);
        return kExitOk;
    }
    command.chart.created = Now();
    OutputFile output(command.out);
    const CgatsTable chart = VerificationChart(command.chart);
    output.Commit(WriteCgats(chart));
    if (command.json) {
        Json json;
        json["command"] = "chart";
        json["output"] = command.out;
        json["patches"] = chart.rows.size();
        json["greys"] = command.chart.greys;
        json["primaries"] = command.chart.primaries;
        PrintOut(JsonText(json) + "\n");
        return kExitOk;
    }
    PrintOut("wrote " + command.out + ": " + std::to_string(chart.rows.size()) + " patches (white, black, " +
             std::to_string(command.chart.greys) + " greys" + (command.chart.primaries ? ", red, green, blue" : "") + ")\n");
    return kExitOk;
}

}  // namespace kelvctl
