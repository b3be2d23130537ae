// kelvctl gamut: CreateGamutMapping, the MHC2 matrix for a target gamut
// written into a profile from the panel's primaries.
#include <cstdio>

#include "command_common.h"
#include "commands.h"
#include "kelvapi.h"
#include "kelvapi_library.h"
#include "library_output.h"
#include "options.h"
#include "panel_source.h"
#include "output_files.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl gamut --panel PANEL.json --profile FILE --gamut srgb|adobe-rgb|dci-p3|display-p3|none\n"
    "                     [--matrix-out FILE] [--json]\n"
    "\n"
    "Calls CreateGamutMapping: the MHC2 conversion matrix from the panel's primaries to the target\n"
    "gamut is written into the profile, which is edited in place. 'none' is passed on as 0xFFFF,\n"
    "which the library maps to the sRGB primaries around the panel's own white.\n"
    "\n"
    "  --panel FILE       the panel description, see examples/panels/ (or --panel-edid FILE|auto,\n"
    "                     --panel-icc PROFILE: the panel from a display's EDID or a display profile)\n"
    "  --profile FILE     the ICC display profile to edit ('kelvctl make-profile' writes one)\n"
    "  --gamut G          the target gamut\n"
    "  --matrix-out FILE  write the 3 x 4 matrix (three lines of four numbers) when the call succeeds\n"
    "  --json             print the result as one JSON document\n";

// Builds one text line per matrix row, numbers separated by single spaces and each row ended by a
// newline, so a row 1, 0, 0, 0 becomes "1 0 0 0". The same text goes into the --matrix-out file
// and the console report. Nine significant digits are enough to restore a 32-bit float exactly.
std::string MatrixText(const MHC2Matrix& matrix) {
    std::string text;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The longest result is a space, a sign, nine digits with a point and a five-character
            // exponent: 17 characters plus the terminator, well inside 32.
            char number[32];
            std::snprintf(number, sizeof(number), "%s%.9g", c ? " " : "", static_cast<double>(matrix.m[r][c]));
            text += number;
        }
        text += "\n";
    }
    return text;
}
}  // namespace

// Checks the arguments and loads the panel before the library is opened, then makes one call that
// edits the profile in place. The matrix file, if asked for, is written next, and the result is
// printed last as JSON or as text.
int RunGamut(const Args& args) {
    // The number beside each option is how many values it takes: one for "panel", none for the
    // switch "json".
    const Options options("gamut", args, {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}, {"profile", 1}, {"gamut", 1}, {"matrix-out", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl gamut --help'");
    const PanelSource source = LoadPanelSource(options);
    const std::string panelFile = source.origin;
    const std::string profile = options.Required("profile");
    const std::string gamutFlag = options.Required("gamut");
    uint32_t gamutMode = 0;
    // ParseGamut reports success through its return value and hands the mode back through
    // gamutMode, which is what the export receives. gamutFlag keeps the user's spelling for
    // messages and JSON.
    if (!ParseGamut(gamutFlag, gamutMode))
        throw UsageError("--gamut must be one of none, srgb, adobe-rgb, dci-p3, display-p3, found \"" + gamutFlag + "\"");
    const bool json = options.Has("json");
    const Panel panel = source.panel;

    KelvapiLibrary library;
    const auto createGamutMapping = library.Export<KelvapiCreateGamutMappingFn>("CreateGamutMapping");
    PrepareLogFolder();

    // Zeroed because the matrix is printed whatever the status is. A call that fails before
    // filling it in then shows zeros, not indeterminate values.
    MHC2Matrix matrix = {};
    // Kept in a named variable so that the array behind primaries.data() lives until the call has
    // returned.
    const auto primaries = panel.ToArray();
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(json);
        status = createGamutMapping(primaries.data(), profile.c_str(), gamutMode, &matrix);
    }
    // Both conditions are fixed once here, so the file, the JSON field and the text report agree
    // on whether a matrix was written.
    const bool writeMatrix = status == 0 && options.Has("matrix-out");
    if (writeMatrix) WriteFileAtomically(options.Required("matrix-out"), MatrixText(matrix));

    if (json) {
        JsonWriter w;
        w.BeginObject();
        w.Key("command").String("gamut");
        w.Key("export").String("CreateGamutMapping");
        WritePanelJson(w, panel, panelFile);
        w.Key("profile").String(profile);
        w.Key("gamut").String(gamutFlag);
        w.Key("gamutMode").Integer(gamutMode);
        w.Key("library").String(library.path());
        WriteStatusJson(w, status);
        // Three nested arrays of four numbers, row by row. They are present after a failed call
        // too, so a reader of the JSON has to look at the status before using them.
        w.Key("matrix").BeginArray();
        for (int r = 0; r < 3; ++r) {
            w.BeginArray();
            for (int c = 0; c < 4; ++c) w.Number(matrix.m[r][c]);
            w.EndArray();
        }
        w.EndArray();
        w.Key("logFile").String(LogFilePath());
        w.Key("matrixOut");
        // null covers two cases, no --matrix-out given and a failed call; the status tells them
        // apart.
        if (writeMatrix) w.String(options.Required("matrix-out"));
        else w.Null();
        w.EndObject();
        PrintOut(w.text() + "\n");
    } else {
        std::string report = "\nCreateGamutMapping: " + panel.name + " to " + GamutTitle(gamutMode) + " in " + profile + "\n";
        report += StatusReport(status);
        report += "MHC2 matrix (3 x 4, as the library returned it):\n" + MatrixText(matrix);
        report += "log file: " + LogFilePath() + "\n";
        if (writeMatrix) report += "wrote the matrix: " + options.Required("matrix-out") + "\n";
        else if (options.Has("matrix-out")) report += "no matrix file written: the call failed\n";
        PrintOut(report);
    }
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
