// kelvctl undo: a profile's bytes from before an edit put back from the
// backups kelvctl keeps.
#include "tools/kelvctl/profile/backup_store.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"

namespace kelvctl {

namespace {

const char kUndoHelp[] =
    "usage: kelvctl undo PROFILE [--steps N] [--json]\n"
    "\n"
    "Puts back the bytes PROFILE had N edits ago (default 1: before the latest edit) from\n"
    "kelvctl's backup store ('kelvctl history PROFILE' lists them). The profile is replaced\n"
    "through a temporary file renamed over it; only then are the backup used and the newer\n"
    "ones removed.\n"
    "\n"
    "  --steps N  how many edits to go back (default 1)\n"
    "  --json     print the result as one JSON document\n"
    "\n"
    "Exit code: 0 restored, 2 bad command line, 3 no such backup or the profile cannot be\n"
    "written.\n"
    "\n"
    "Example:\n"
    "  kelvctl undo laptop.icc --steps 2\n";


}  // namespace

int RunUndo(const Args& args) {
    const Options options("undo", args, {{"steps", 1}, {"json", 0}});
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
    const UndoResult result = Undo(profile, steps);
    if (options.Has("json")) {
        Json json;
        json["command"] = "undo";
        json["profile"] = profile;
        json["steps"] = steps;
        json["restored"] = {{"created", result.restored.created}, {"size", result.restored.size}};
        json["backupsLeft"] = ListBackups(profile).size();
        PrintOut(JsonText(json) + "\n");
    } else {
        PrintOut("restored " + profile + " to its bytes from before the edit of " + result.restored.created + " (" +
                 std::to_string(result.restored.size) + " bytes); " + std::to_string(ListBackups(profile).size()) +
                 " older backup(s) left\n");
    }
    return kExitOk;
}

}  // namespace kelvctl
