// kelvctl history: the backups kelvctl keeps of a profile before it has the
// library edit the profile in place.
#include "tools/kelvctl/profile/backup_store.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"

namespace kelvctl {

namespace {

const char kHistoryHelp[] =
    "usage: kelvctl history PROFILE [--json]\n"
    "\n"
    "Lists the backups kelvctl kept of PROFILE, newest first: before 'ramp --gamut' or\n"
    "'gamut' has the library edit a profile in place, kelvctl keeps the previous bytes in\n"
    "its own store (per user: %LOCALAPPDATA%\\KELVAPI\\backups on Windows,\n"
    "$XDG_STATE_HOME/kelvapi/backups on POSIX, ~/.local/state by default), readable by the\n"
    "user only. Step 1 is the state before the latest edit.\n"
    "\n"
    "  --json  print the list as one JSON document\n"
    "\n"
    "Exit code: 0 listed (also when there is none), 2 bad command line.\n"
    "\n"
    "Example:\n"
    "  kelvctl history laptop.icc\n";


}  // namespace

int RunHistory(const Args& args) {
    const Options options("history", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kHistoryHelp);
        return kExitOk;
    }
    const std::string profile = options.Positionals(1, "PROFILE").front();
    const std::vector<BackupEntry> entries = ListBackups(profile);
    if (options.Has("json")) {
        Json json;
        json["command"] = "history";
        json["profile"] = profile;
        json["store"] = BackupFolder(profile);
        Json& backups = json["backups"] = Json::array();
        for (std::size_t i = entries.size(); i-- > 0;)
            backups.push_back({{"step", entries.size() - i},
                               {"number", entries[i].number},
                               {"created", entries[i].created},
                               {"size", entries[i].size},
                               {"file", entries[i].file}});
        PrintOut(JsonText(json) + "\n");
        return kExitOk;
    }
    if (entries.empty()) {
        PrintOut(NoBackupExplanation(profile) + "\n");
        return kExitOk;
    }
    std::string text = "backups of " + profile + " (newest first; 'kelvctl undo " + profile + " --steps N' restores one):\n";
    for (std::size_t i = entries.size(); i-- > 0;)
        text += "  step " + std::to_string(entries.size() - i) + ": " + entries[i].created + "  " +
                std::to_string(entries[i].size) + " bytes  " + entries[i].file + "\n";
    PrintOut(text);
    return kExitOk;
}

}  // namespace kelvctl
