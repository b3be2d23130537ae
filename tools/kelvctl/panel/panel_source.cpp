#include "tools/kelvctl/panel/panel_source.h"

#include <cstdio>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/panel/edid.h"
#include "tools/kelvctl/panel/edid_source.h"
#include "tools/kelvctl/panel/icc_panel.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {
constexpr std::size_t kMaxEdidBytes = 32768;
constexpr std::size_t kMaxProfileBytes = 64u << 20;
const char kAuto[] = "auto";

// The EDID and profile parsers take bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    const std::string bytes = ReadRegularFile(path, maxBytes);
    return {bytes.begin(), bytes.end()};
}

std::string ConnectorList(const std::vector<ConnectedEdid>& found) {
    std::string list;
    for (const ConnectedEdid& edid : found) list += (list.empty() ? "" : ", ") + edid.connector;
    return list;
}
}  // namespace

const std::vector<OptionSpec> kPanelSourceOptions = {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}};

const char kPanelSourceHelp[] =
    "  --panel FILE    the panel description (XYZ or xyY of red, green, blue and white), see examples/panels/\n"
    "  --panel-edid FILE|auto|auto:CONNECTOR\n"
    "                  the panel from a display's EDID: a file of 128 bytes or more, or the connected\n"
    "                  display's ('kelvctl panels' lists them)\n"
    "  --panel-icc PROFILE\n"
    "                  the panel from an ICC display profile (its colorants, white, lumi and TRC)\n";

Panel PanelFromChromaticities(const std::string& name, const kelvapi::colour3::Chromaticity (&rgbw)[4],
                              const std::string& source) {
    Panel panel;
    panel.name = name;
    Xyz* slots[4] = {&panel.red, &panel.green, &panel.blue, &panel.white};
    for (int c = 0; c < 4; ++c) {
        const Vec3 unit = XyzFromChromaticity(rgbw[c]);
        *slots[c] = {unit[0], unit[1], unit[2]};
    }
    const std::optional<Mat3> npm = PanelMatrix(panel);
    if (!npm) throw InputError(source + ": the white lies outside the triangle of the red, green and blue primaries");
    for (int c = 0; c < 3; ++c) *slots[c] = {(*npm)[0][c], (*npm)[1][c], (*npm)[2][c]};
    panel.white = {rgbw[3].x / rgbw[3].y, 1.0, (1.0 - rgbw[3].x - rgbw[3].y) / rgbw[3].y};
    return panel;
}

PanelSource PanelFromEdidBytes(const std::vector<uint8_t>& bytes, const std::string& origin) {
    const EdidInfo edid = ParseEdid(bytes, origin);
    const kelvapi::colour3::Chromaticity rgbw[4] = {edid.red, edid.green, edid.blue, edid.white};
    Panel panel = PanelFromChromaticities(edid.DisplayName(), rgbw, origin);
    panel.gamma = edid.gamma;
    for (const std::string& warning : edid.warnings) std::fprintf(stderr, "kelvctl: warning: %s: %s\n", origin.c_str(), warning.c_str());
    return {panel, "edid", origin, edid.warnings};
}

PanelSource PanelFromEdidFile(const std::string& path) { return PanelFromEdidBytes(ReadFileBytes(path, kMaxEdidBytes), path); }

PanelSource PanelFromConnectedEdid(const std::string& choice, const std::string& option) {
    const std::vector<ConnectedEdid> found = FindConnectedEdids();
    if (found.empty())
        throw InputError(option + " auto: no connected display reports an EDID ('kelvctl panels' lists what there is)");
    const std::string wanted = choice.size() > sizeof(kAuto) ? choice.substr(sizeof(kAuto)) : std::string();
    if (wanted.empty()) {
        if (found.size() > 1)
            throw UsageError(option + " auto: " + std::to_string(found.size()) + " displays report an EDID (" +
                             ConnectorList(found) + "); choose one with " + option + " auto:CONNECTOR");
        return PanelFromEdidBytes(found.front().bytes, found.front().origin);
    }
    for (const ConnectedEdid& edid : found)
        if (edid.connector == wanted) return PanelFromEdidBytes(edid.bytes, edid.origin);
    throw UsageError(option + " " + choice + ": no connected display " + wanted + " (connected: " + ConnectorList(found) + ")");
}

PanelSource PanelFromIccFile(const std::string& path) {
    return {PanelFromIcc(ReadFileBytes(path, kMaxProfileBytes), path).panel, "icc", path, {}};
}

PanelSource LoadPanelSource(const Options& options) {
    const int given = int(options.Has("panel")) + int(options.Has("panel-edid")) + int(options.Has("panel-icc"));
    const std::string command = options.command();
    if (given == 0)
        throw UsageError("'kelvctl " + command + "' needs a panel: --panel FILE, --panel-edid FILE|auto or --panel-icc PROFILE");
    if (given > 1) throw UsageError("give one of --panel, --panel-edid and --panel-icc, not several");
    if (options.Has("panel")) {
        const std::string& file = options.Required("panel");
        return {LoadPanel(file), "panel", file, {}};
    }
    if (options.Has("panel-icc")) return PanelFromIccFile(options.Required("panel-icc"));
    const std::string& edid = options.Required("panel-edid");
    if (edid == kAuto || edid.rfind(std::string(kAuto) + ":", 0) == 0) return PanelFromConnectedEdid(edid);
    return PanelFromEdidFile(edid);
}

}  // namespace kelvctl
