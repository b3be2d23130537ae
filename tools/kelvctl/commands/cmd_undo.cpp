// kelvctl undo: a profile's bytes from before an edit put back from the
// backups kelvctl keeps.
#include "tools/kelvctl/profile/backup_store.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"

namespace kelvctl {

namespace {

const char kUndoHelp[] =
    "usage: kelvctl undo PROFILE [--steps N] [--force] [--json]\n"
    "\n"
    "Puts back the bytes PROFILE had N edits ago (default 1: before the latest edit) from\n"
    "kelvctl's backup store ('kelvctl history PROFILE' lists them). The profile is rewritten\n"
    "as the library rewrites it: its permissions, owner, access list and extended attributes\n"
    "are kept, and where a new file could not keep them (a folder the user may not write, a\n"
    "file with several names) it is rewritten in place behind a journal. Only then are the\n"
    "backup used and the newer ones removed.\n"
    "\n"
    "An edit that was interrupted is put back first. Undo refuses a backup that is not a\n"
    "whole ICC profile or not the bytes that were stored, a store that is not the user's\n"
    "own (another owner, writable by others, a link), and a profile that is not what\n"
    "kelvctl's last edit left: someone's newer work would be lost.\n"
    "\n"
    "  --steps N  how many edits to go back (default 1)\n"
    "  --force    restore a profile changed since kelvctl's last edit (its bytes are kept\n"
    "             as a backup first, so a second undo brings them back), or a backup kept\n"
    "             before kelvctl recorded digests\n"
    "  --json     print the result as one JSON document\n"
    "\n"
    "Exit code: 0 restored, 2 bad command line, 3 no such backup, a backup or store refused,\n"
    "the profile changed since the edit, or the profile cannot be written.\n"
    "\n"
    "Example:\n"
    "  kelvctl undo laptop.icc --steps 2\n";

}  // namespace

int RunUndo(const Args& args) {
    const Options options("undo", args, {{"steps", 1}, {"force", 0}, {"json", 0}});
    if (options.help()) {
        PrintOut(kUndoHelp);
        return kExitOk;
    }
    const std::string profile = options.Positionals(1, "PROFILE").front();
    int steps = 1;
    if (options.Has("steps")) {
        steps = ParseIntegerOption("steps", options.Required("steps"));
        if (steps < 1) throw UsageError("--steps must be 1 or more, found " + options.Required("steps"));
    }
    const UndoResult result = Undo(profile, steps, options.Has("force"));
    if (options.Has("json")) {
        Json json;
        json["command"] = "undo";
        json["profile"] = profile;
        json["steps"] = steps;
        json["restored"] = {{"created", result.restored.created}, {"size", result.restored.size}};
        json["backupsLeft"] = ListBackups(profile).size();
        json["keptCurrent"] = result.keptCurrent ? Json(result.keptCurrent->file) : Json(nullptr);
        PrintOut(JsonText(json) + "\n");
    } else {
        PrintOut("restored " + profile + " to its bytes from before the edit of " + result.restored.created + " (" +
                 std::to_string(result.restored.size) + " bytes); " + std::to_string(ListBackups(profile).size() - (result.keptCurrent ? 1 : 0)) +
                 " older backup(s) left\n" +
                 (result.keptCurrent ? "the bytes it had were kept as a backup: " + result.keptCurrent->file + "\n"
                                     : std::string()));
    }
    return kExitOk;
}

}  // namespace kelvctl
