// kelvctl panel: a panel file written from a display's EDID or an ICC
// display profile. kelvctl panels: the connected displays' EDIDs and the
// outputs whose gamma kelvctl can set.
#include <cmath>
#include <cstdlib>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/output_panel.h"
#include "tools/kelvctl/panel/edid.h"
#include "tools/kelvctl/panel/edid_source.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/panel/panel_source.h"

namespace kelvctl {

namespace {

const char kPanelHelp[] =
    "usage: kelvctl panel (--from-edid FILE|auto|auto:CONNECTOR | --from-icc PROFILE) --out PANEL.json\n"
    "                     [--name NAME] [--json]\n"
    "\n"
    "Writes a panel description (the xyY of red, green, blue and white, the luminance and the\n"
    "transfer when the source gives them) that --panel reads.\n"
    "\n"
    "  --from-edid FILE  a display's EDID (128 bytes or more); auto: the connected display's\n"
    "  --from-icc FILE   an ICC display profile (matrix and TRC)\n"
    "  --out FILE        the panel file to write\n"
    "  --name NAME       the panel's name (default: the EDID's monitor name, or the profile's file name)\n"
    "  --json            print the panel record as one JSON document too\n"
    "\n"
    "Example:\n"
    "  kelvctl panel --from-edid auto --out panel.json\n";

const char kPanelsHelp[] =
    "usage: kelvctl panels [--json]\n"
    "\n"
    "Lists the connected displays that report an EDID (on Linux /sys/class/drm/*/edid, on\n"
    "Windows the monitors' EDID in the registry), with the primaries they give, and the outputs\n"
    "whose gamma 'kelvctl apply' can set, each with the panel apply uses for it: the output's\n"
    "own EDID (on X11 its RandR property \"EDID\" first), or sRGB when none is known.\n"
    "\n"
    "Example:\n"
    "  kelvctl panels --json\n";

// A chromaticity on the line x + y = 1 (an EDID primary may lie there) can
// have both numbers rounded up at 7 digits, and the panel reader refuses a
// sum above 1: y is then written as what x leaves, in full.
std::string YText(const std::string& xText, const std::string& yText) {
    const double x = std::strtod(xText.c_str(), nullptr);
    if (x + std::strtod(yText.c_str(), nullptr) <= 1.0) return yText;
    double y = 1.0 - x;
    while (x + y > 1.0) y = std::nextafter(y, 0.0);
    return Format("%.17g", y);
}

// One member per line, numbers to 7 significant digits (well inside what
// EDID and ICC numbers carry), so that people can read and edit the file.
std::string PanelFileText(const Panel& panel, const std::string& origin) {
    auto number = [](double v) { return Format("%.7g", v); };
    auto colour = [&](const char* key, const Xyz& xyz) {
        const double sum = xyz.X + xyz.Y + xyz.Z;
        return std::string("  \"") + key + "\": {\"x\": " + number(xyz.X / sum) + ", \"y\": " +
               YText(number(xyz.X / sum), number(xyz.Y / sum)) + ", \"Y\": " + number(xyz.Y) + "},\n";
    };
    std::string text = "{\n  \"name\": " + JsonText(panel.name) + ",\n";
    text += "  \"comment\": " + JsonText("written by kelvctl panel from " + origin) + ",\n";
    text += colour("red", panel.red) + colour("green", panel.green) + colour("blue", panel.blue) + colour("white", panel.white);
    if (panel.luminance) text += "  \"luminance\": " + number(*panel.luminance) + ",\n";
    text += std::string("  \"transfer\": ") + (panel.gamma ? number(*panel.gamma) : std::string("\"srgb\"")) + "\n}\n";
    return text;
}

std::string Xy(const Xyz& xyz) {
    const double sum = xyz.X + xyz.Y + xyz.Z;
    return "x " + Format("%.4f", xyz.X / sum) + " y " + Format("%.4f", xyz.Y / sum);
}

std::string DescribePanel(const Panel& panel) {
    return "  red " + Xy(panel.red) + "   green " + Xy(panel.green) + "   blue " + Xy(panel.blue) + "\n  white " +
           Xy(panel.white) + "   transfer " + (panel.gamma ? "gamma " + Format("%.2f", *panel.gamma) : std::string("sRGB curve")) +
           (panel.luminance ? "   luminance " + Format("%g", *panel.luminance) + " cd/m2" : std::string()) + "\n";
}

}  // namespace

int RunPanel(const Args& args) {
    const Options options("panel", args, {{"from-edid", 1}, {"from-icc", 1}, {"out", 1}, {"name", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kPanelHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl panel --help'");
    if (options.Has("from-edid") == options.Has("from-icc"))
        throw UsageError("'kelvctl panel' takes one source: --from-edid FILE|auto or --from-icc PROFILE");
    const std::string& out = options.Required("out");
    PanelSource source;
    if (options.Has("from-icc")) {
        source = PanelFromIccFile(options.Required("from-icc"));
    } else {
        const std::string& edid = options.Required("from-edid");
        source = edid == "auto" || edid.rfind("auto:", 0) == 0 ? PanelFromConnectedEdid(edid, "--from-edid")
                                                                : PanelFromEdidFile(edid);
    }
    if (options.Has("name")) {
        if (options.Required("name").empty()) throw UsageError("--name must not be empty");
        source.panel.name = options.Required("name");
    }
    const std::string text = PanelFileText(source.panel, source.origin);
    WriteFileAtomically(out, text);
    if (options.Has("json")) {
        PrintOut(text);
    } else {
        PrintOut("wrote " + out + ": \"" + source.panel.name + "\" from " + source.origin + "\n" + DescribePanel(source.panel));
    }
    return kExitOk;
}

int RunPanels(const Args& args) {
    const Options options("panels", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kPanelsHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl panels --help'");
    const bool json = options.Has("json");
    Json doc;
    doc["command"] = "panels";
    Json& edids = doc["edids"] = Json::array();
    std::string text;
    const std::vector<ConnectedEdid> found = FindConnectedEdids();
    text += found.empty() ? "no connected display reports an EDID\n" : "connected displays with an EDID:\n";
    for (const ConnectedEdid& edid : found) {
        Json entry;
        entry["connector"] = edid.connector;
        entry["origin"] = edid.origin;
        entry["bytes"] = edid.bytes.size();
        text += edid.connector + "  (" + edid.origin + ", " + std::to_string(edid.bytes.size()) + " bytes)\n";
        try {
            const PanelSource source = PanelFromEdidBytes(edid.bytes, edid.origin);
            entry["name"] = source.panel.name;
            entry["error"] = nullptr;
            text += "  " + source.panel.name + "\n" + DescribePanel(source.panel);
        } catch (const InputError& error) {
            entry["name"] = nullptr;
            entry["error"] = error.what();
            text += "  " + std::string(error.what()) + "\n";
        }
        edids.push_back(std::move(entry));
    }
    try {
        const std::vector<DisplayOutput> outputs = ListDisplayOutputs();
        std::vector<std::unique_ptr<DisplayGamma>> displays;
        if (!outputs.empty()) displays = OpenDisplayGammas({});
        Json& outputsJson = doc["outputs"] = Json::array();
        text += outputs.empty() ? "no display output whose gamma can be set\n"
                                : "display outputs for 'kelvctl apply --output', with the panel apply uses for each:\n";
        for (const DisplayOutput& output : outputs) {
            Json entry = {{"name", output.name}, {"note", output.note}};
            text += "  " + output.name + "  (" + output.note + ")\n";
            for (const std::unique_ptr<DisplayGamma>& display : displays) {
                if (display->Name() != output.name) continue;
                const OutputPanel panel = PanelForOutput(*display);
                entry["panel"] = {{"name", panel.source.panel.name},
                                  {"source", panel.source.kind},
                                  {"origin", panel.source.origin},
                                  {"note", panel.note.empty() ? Json(nullptr) : Json(panel.note)}};
                text += "    panel: " + panel.source.panel.name + " (" + (panel.note.empty() ? panel.source.origin : panel.note) + ")" + "\n";
            }
            outputsJson.push_back(std::move(entry));
        }
        doc["outputsError"] = nullptr;
    } catch (const DisplayError& error) {
        doc["outputs"] = nullptr;
        doc["outputsError"] = error.what();
        text += std::string("display outputs: none reachable: ") + error.what() + "\n";
    }
    PrintOut(json ? JsonText(doc) + "\n" : text);
    return kExitOk;
}

}  // namespace kelvctl
