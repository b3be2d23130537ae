// kelvctl make-profile: a minimal ICC v4 display profile for a panel, so
// that a user without a profile can try the gamut stage.
#include <ctime>

#include <optional>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/profile/icc_writer.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/profile/backup_store.h"
#include "tools/kelvctl/profile/profile_guard.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl make-profile --panel PANEL.json OUT.icc [--no-backup] [--json]\n"
    "\n"
    "Writes an ICC v4.3 display profile for the panel: description (the panel's name), copyright,\n"
    "D50 media white, Bradford adaptation from the panel's white, the red, green and blue\n"
    "colorants, parametric tone curves (sRGB, or the panel's \"gamma\") and the white luminance\n"
    "(the panel's \"luminance\", else 80 cd/m2). Does not need the library. An existing OUT.icc\n"
    "is replaced keeping its permissions (a folder or a link is refused), after kelvctl kept its\n"
    "bytes as a backup ('kelvctl undo OUT.icc' puts them back).\n"
    "\n"
    "  --panel FILE  the panel description, see examples/panels/\n"
    "  --no-backup   replace an existing OUT.icc without keeping its bytes\n"
    "  --json        print the result as one JSON document\n"
    "\n"
    "Exit code: 0 written, 2 bad command line, 3 bad panel file or OUT.icc not writable.\n"
    "\n"
    "Example:\n"
    "  kelvctl make-profile --panel examples/panels/laptop-display-p3.json laptop.icc\n";
}

int RunMakeProfile(const Args& args) {
    const Options options("make-profile", args, {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}, {"no-backup", 0}, {"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    const std::string& out = options.Positionals(1, "OUT.icc").front();
    const PanelSource source = LoadPanelSource(options);
    const std::string panelFile = source.origin;
    const Panel panel = source.panel;
    OutputFile output(out);
    const std::string profile = BuildDisplayProfile(panel, std::time(nullptr));
    // A file it replaces may be someone's calibrated profile: kept first.
    std::optional<ProfileLock> lock;
    std::optional<BackupEntry> backup;
    if (KindOfPath(out) == PathKind::Regular) lock.emplace(out);
    if (lock && !options.Has("no-backup")) {
        RecoverInterruptedEdit(out);
        backup = SaveBackup(out, ReadRegularFile(out, kMaxBackupBytes));
    }
    try {
        output.Commit(profile);
    } catch (const InputError&) {
        if (backup) DropBackup(*backup);
        throw;
    }
    if (backup) RecordEditResult(*backup, profile);
    const Chromaticity white = ToChromaticity(panel.white);
    if (options.Has("json")) {
        Json json;
        json["command"] = "make-profile";
        WritePanelJson(json, panel, panelFile);
        json["output"] = out;
        json["size"] = profile.size();
        json["backup"] = backup ? Json(backup->file) : Json(nullptr);
        json["version"] = "4.3.0";
        json["white"] = {{"x", white.x}, {"y", white.y}};
        PrintOut(JsonText(json) + "\n");
        return kExitOk;
    }
    PrintOut("wrote " + out + " (" + std::to_string(profile.size()) + " bytes): ICC v4.3 display profile \"" +
             panel.name + "\", white x " + Format("%.4f", white.x) + " y " + Format("%.4f", white.y) + "\n" +
             (backup ? "backup of the file it replaced: " + backup->file + " ('kelvctl undo " + out + "' restores it)\n"
                     : std::string()));
    return kExitOk;
}

}  // namespace kelvctl
