// kelvctl show and kelvctl diff: a profile read back, and two compared,
// without the library (kelvctl's own bounds-checked reader).
#include "command_common.h"
#include "commands.h"
#include "icc_reader.h"
#include "options.h"
#include "profile_view.h"
#include "safe_files.h"

namespace kelvctl {

namespace {

const char kShowHelp[] =
    "usage: kelvctl show PROFILE [--json]\n"
    "\n"
    "Reads an ICC profile back: version, class, colour space, size, the profile ID and\n"
    "whether it matches the MD5 of the profile, and every tag with the ones kelvctl\n"
    "understands decoded: the description in every language, the MHC2 tag (minimum and\n"
    "peak luminance, the 3 x 4 matrix, each LUT's size and end values), lumi, wtpt, the\n"
    "colorants, chad and the tone curves. Does not need the library.\n"
    "\n"
    "  --json  print the profile as one JSON document\n"
    "\n"
    "Exit code: 0 read, 2 bad command line, 3 not a readable ICC profile.\n"
    "\n"
    "Example:\n"
    "  kelvctl show laptop.icc\n";

const char kDiffHelp[] =
    "usage: kelvctl diff A B [--json]\n"
    "\n"
    "Compares two ICC profiles: the header fields, then tag by tag (same, changed, added,\n"
    "removed) with the decoded values of the tags kelvctl understands (old -> new).\n"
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

int RunShow(const Args& args) {
    const Options options("show", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kShowHelp);
        return kExitOk;
    }
    const std::string& file = options.Positionals(1, "PROFILE").front();
    const IccProfile profile = Load(file);
    if (!options.Has("json")) {
        PrintOut(ShowReport(profile, file));
        return kExitOk;
    }
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("show");
    json.Key("file").String(file);
    WriteProfileJson(json, profile);
    json.EndObject();
    PrintOut(json.text() + "\n");
    return kExitOk;
}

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
