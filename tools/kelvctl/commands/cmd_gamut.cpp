// kelvctl gamut: CreateGamutMapping, the MHC2 matrix for a target gamut
// written into a profile from the panel's primaries.
#include <cstdio>
#include <memory>
#include <optional>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/library_output.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/profile/profile_edit.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/colour/white_target.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl gamut --panel PANEL.json --profile FILE --gamut srgb|adobe-rgb|dci-p3|display-p3|none\n"
    "                     [--matrix-out FILE] [--out COPY | --dry-run] [--no-backup] [--json]\n"
    "\n"
    "Calls CreateGamutMapping: the MHC2 conversion matrix from the panel's primaries to the target\n"
    "gamut is written into the profile, which is edited in place; kelvctl keeps the previous\n"
    "bytes first ('kelvctl undo' puts them back). Gamut names are matched in any case.\n"
    "'none' is passed on as 0xFFFF, for which CreateGamutMapping has no special case: it writes\n"
    "a matrix to the sRGB primaries that also moves the panel's white (to about D65 on the\n"
    "laptop sample, delta uv 0.0012), so it is neither a pass-through nor does it keep the\n"
    "panel's own white. kelvctl prints where full white lands on the panel with the matrix.\n"
    "\n"
    "  --panel FILE       the panel description, see examples/panels/ (or --panel-edid FILE|auto,\n"
    "                     --panel-icc PROFILE: the panel from a display's EDID or a display profile)\n"
    "  --profile FILE     the ICC display profile to edit ('kelvctl make-profile' writes one)\n"
    "  --gamut G          the target gamut\n"
    "  --matrix-out FILE  write the 3 x 4 matrix (three lines of four numbers) when the call succeeds\n"
    "  --out COPY         edit a copy written to COPY; the profile itself is left alone\n"
    "  --dry-run          run the call on a temporary copy and print the changes it would make\n"
    "  --no-backup        do not keep the previous bytes (nothing to undo then)\n"
    "  --json             print the result as one JSON document\n"
    "\n"
    "Every output path is checked before the call. Exit code: 0 status 0, 1 another status,\n"
    "2 bad command line, 3 bad input file or output not writable, 4 library not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl gamut --panel examples/panels/laptop-display-p3.json --profile laptop.icc \\\n"
    "      --gamut srgb --dry-run\n";

// The white the panel shows once Windows' SDR pipeline applies the matrix:
// linear sRGB full white through S, M and S^-1, shown by the panel's
// primaries Ps. Empty when the panel's matrix cannot be formed.
struct WhiteShown {
    Chromaticity xy;
    double deltaUvToPanelWhite = 0.0;
};

std::optional<WhiteShown> WhiteShownAfter(const MHC2Matrix& matrix, const Panel& panel) {
    Panel srgb;
    const Chromaticity primaries[4] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
    Xyz* slots[4] = {&srgb.red, &srgb.green, &srgb.blue, &srgb.white};
    for (int i = 0; i < 4; ++i) {
        const Vec3 xyz = XyzFromChromaticity(primaries[i]);
        *slots[i] = {xyz[0], xyz[1], xyz[2]};
    }
    const std::optional<Mat3> s = PanelMatrix(srgb), ps = PanelMatrix(panel);
    if (!s || !ps) return std::nullopt;
    const std::optional<Mat3> sInverse = Inverse(*s);
    if (!sInverse) return std::nullopt;
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = matrix.m[r][c];
    const Vec3 xyz = Multiply(*ps, Multiply(*sInverse, Multiply(m, Multiply(*s, Vec3{1.0, 1.0, 1.0}))));
    if (!(xyz[0] + xyz[1] + xyz[2] > 0)) return std::nullopt;
    WhiteShown shown;
    shown.xy = ToChromaticity({xyz[0], xyz[1], xyz[2]});
    shown.deltaUvToPanelWhite = UvDistance(ToUv1960(shown.xy), ToUv1960(ToChromaticity(panel.white)));
    return shown;
}

std::string MatrixText(const MHC2Matrix& matrix) {
    std::string text;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            char number[32];
            std::snprintf(number, sizeof(number), "%s%.9g", c ? " " : "", static_cast<double>(matrix.m[r][c]));
            text += number;
        }
        text += "\n";
    }
    return text;
}
}  // namespace

int RunGamut(const Args& args) {
    const Options options("gamut", args, {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}, {"profile", 1}, {"gamut", 1},
                                          {"matrix-out", 1}, {"json", 0}, KELVCTL_EDIT_OPTIONS});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl gamut --help'");
    const PanelSource source = LoadPanelSource(options);
    const std::string panelFile = source.origin;
    const std::string profile = options.Required("profile");
    uint32_t gamutMode = 0;
    if (!ParseGamut(options.Required("gamut"), gamutMode))
        throw UsageError("--gamut must be one of none, srgb, adobe-rgb, dci-p3, display-p3, found \"" +
                         options.Required("gamut") + "\"");
    const std::string gamutFlag = GamutFlag(gamutMode);
    const bool json = options.Has("json");
    const Panel panel = source.panel;

    // Outputs and the profile's backup first: a bad path never leaves the profile edited.
    std::unique_ptr<OutputFile> matrixOut;
    if (options.Has("matrix-out")) matrixOut = std::make_unique<OutputFile>(options.Required("matrix-out"));
    EditRequest editRequest;
    editRequest.profile = profile;
    if (options.Has("out")) editRequest.out = options.Required("out");
    editRequest.dryRun = options.Has("dry-run");
    editRequest.noBackup = options.Has("no-backup");
    KelvapiLibrary library;
    const auto createGamutMapping = library.Export<KelvapiCreateGamutMappingFn>("CreateGamutMapping");
    PrepareLogFolder();
    ProfileEdit edit(editRequest);
    const std::string libraryProfile = LibraryPathArgument(edit.libraryPath());

    MHC2Matrix matrix = {};
    const auto primaries = panel.ToArray();
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(json);
        status = createGamutMapping(primaries.data(), libraryProfile.c_str(), gamutMode, &matrix);
    }
    edit.Finish(status);
    std::optional<WhiteShown> shown;
    if (status == 0) shown = WhiteShownAfter(matrix, panel);
    const bool writeMatrix = status == 0 && matrixOut;
    if (writeMatrix) matrixOut->Commit(MatrixText(matrix));

    if (json) {
        Json w;
        w["command"] = "gamut";
        w["export"] = "CreateGamutMapping";
        WritePanelJson(w, panel, panelFile);
        w["profile"] = profile;
        w["gamut"] = gamutFlag;
        w["gamutMode"] = gamutMode;
        w["library"] = library.path();
        WriteStatusJson(w, status);
        edit.WriteJson(w);
        Json& rows = w["matrix"] = Json::array();
        for (int r = 0; r < 3; ++r) rows.push_back(std::vector<double>(matrix.m[r], matrix.m[r] + 4));
        w["whiteShown"] = nullptr;
        if (shown)
            w["whiteShown"] = {{"x", shown->xy.x}, {"y", shown->xy.y}, {"deltaUvToPanelWhite", shown->deltaUvToPanelWhite}};
        w["logFile"] = LogFilePath();
        w["matrixOut"] = writeMatrix ? Json(options.Required("matrix-out")) : Json(nullptr);
        PrintOut(JsonText(w) + "\n");
    } else {
        std::string report = "\nCreateGamutMapping: " + panel.name + " to " + GamutTitle(gamutMode) + " in " + profile + "\n";
        report += StatusReport(status);
        report += "MHC2 matrix (3 x 4, as the library returned it):\n" + MatrixText(matrix);
        if (shown)
            report += "full white on the panel through this matrix: x " + Format("%.4f", shown->xy.x) + "  y " +
                      Format("%.4f", shown->xy.y) + "  (delta uv " + Format("%.4f", shown->deltaUvToPanelWhite) +
                      " from the panel's own white)\n";
        report += edit.Report();
        report += "log file: " + LogFilePath() + "\n";
        if (writeMatrix) report += "wrote the matrix: " + options.Required("matrix-out") + "\n";
        else if (options.Has("matrix-out")) report += "no matrix file written: the call failed\n";
        PrintOut(report);
    }
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
