// kelvctl show: a profile read back without the library (kelvctl's own
// bounds-checked reader).
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/io/options.h"
#include "tools/kelvctl/profile/profile_view.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {

const char kShowHelp[] =
    "usage: kelvctl show PROFILE [--json]\n"
    "\n"
    "Reads an ICC profile back: every header field (version, class, colour space, PCS,\n"
    "size, date, CMM, platform, flags, manufacturer, model, attributes, rendering intent,\n"
    "illuminant, creator), the profile ID and whether it matches the MD5 of the profile,\n"
    "and every tag with the ones kelvctl understands decoded: the description in every\n"
    "language, the MHC2 tag (minimum and peak luminance, the 3 x 4 matrix, each LUT's\n"
    "size and end values), lumi, wtpt, the colorants, chad, chrm, meta and the tone\n"
    "curves. A tag whose entry points into the header or past the end is named as such.\n"
    "Does not need the library.\n"
    "\n"
    "  --json  print the profile as one JSON document\n"
    "\n"
    "Exit code: 0 read, 2 bad command line, 3 not a readable ICC profile.\n"
    "\n"
    "Example:\n"
    "  kelvctl show laptop.icc\n";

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

}  // namespace kelvctl
