// kelvctl diff: two profiles compared header field by field and tag by tag,
// without the library.
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/io/options.h"
#include "tools/kelvctl/profile/profile_view.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {

const char kDiffHelp[] =
    "usage: kelvctl diff A B [--json]\n"
    "\n"
    "Compares two ICC profiles: every header field (each differing byte is named by its\n"
    "field), then tag by tag (same, changed, added, removed) with the decoded values of\n"
    "the tags kelvctl understands (old -> new).\n"
    "Does not need the library.\n"
    "\n"
    "  --json  print the comparison as one JSON document\n"
    "\n"
    "Exit code: 0 the profiles are the same, 1 they differ, 2 bad command line, 3 a file is\n"
    "not a readable ICC profile.\n"
    "\n"
    "Example:\n"
    "  kelvctl diff laptop-before.icc laptop.icc\n";

IccProfile Load(const std::string& file) { return ReadIccProfile(ReadRegularFile(file), file); }

}  // namespace

int RunDiff(const Args& args) {
    const Options options("diff", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kDiffHelp);
        return kExitOk;
    }
    const std::vector<std::string>& profiles = options.Positionals(2, "profiles A B");
    const std::string& a = profiles[0];
    const std::string& b = profiles[1];
    const IccProfile before = Load(a), after = Load(b);
    const ProfileDifference difference = CompareProfiles(before, after);
    if (options.Has("json")) {
        JsonWriter json;
        json.BeginObject();
        json.Key("command").String("diff");
        json.Key("a").String(a);
        json.Key("b").String(b);
        WriteDiffJson(json, difference);
        json.EndObject();
        PrintOut(json.text() + "\n");
    } else {
        PrintOut("--- " + a + "\n+++ " + b + "\n" + DiffReport(difference));
    }
    return difference.same() ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
