// kelvctl associate, associations and dissociate: an edited profile made a
// display's own profile (and its default), listed, and taken away again.
#include <algorithm>

#include "tools/kelvctl/association/display_profiles.h"
#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/profile/icc_reader.h"

namespace kelvctl {

namespace {

const char kAssociateHelp[] =
    "usage: kelvctl associate PROFILE [--output NAME[,NAME...]] [--no-default] [--json]\n"
    "\n"
    "Makes PROFILE (an ICC display profile, for instance one 'kelvctl ramp --gamut' or\n"
    "'kelvctl gamut' edited) the profile of every connected output, or of the ones named,\n"
    "and its default, so that the change reaches the screen:\n"
    "  Linux    colord's device of the output gets the profile and makes it the default\n"
    "           (the desktop's colour daemon loads it); the X11 root window's _ICC_PROFILE\n"
    "           (_ICC_PROFILE_n for the n-th monitor) holds its bytes\n"
    "  Windows  the display association of Windows 10 2004 and later (ColorProfile-\n"
    "           AddDisplayAssociation, looked up at run time); before that, or under Wine,\n"
    "           InstallColorProfileW and AssociateColorProfileWithDeviceW; then Windows'\n"
    "           calibration loader is run so that it takes effect without a reboot\n"
    "\n"
    "  --output NAMES  the outputs (X11 RandR names, Windows \\\\.\\DISPLAYn), a comma list;\n"
    "                  default every connected output\n"
    "  --no-default    add the profile to the outputs without making it their default\n"
    "  --json          print the steps as one JSON document\n"
    "\n"
    "Exit code: 0 done, 2 bad command line, 3 not a readable ICC display profile, 6 the\n"
    "colour manager or the display refused.\n"
    "\n"
    "Example:\n"
    "  kelvctl associate laptop.icc --output eDP-1\n";

const char kAssociationsHelp[] =
    "usage: kelvctl associations [--output NAME[,NAME...]] [--json]\n"
    "\n"
    "Lists each connected output (or the ones named) with the profiles associated with it\n"
    "and its default, and where kelvctl read them (colord, the X11 _ICC_PROFILE property,\n"
    "Windows' associations).\n"
    "\n"
    "  --output NAMES  the outputs, a comma list; default every connected output\n"
    "  --json          print the list as one JSON document\n"
    "\n"
    "Exit code: 0 listed, 2 bad command line, 6 neither colour manager nor display reached.\n"
    "\n"
    "Example:\n"
    "  kelvctl associations\n";

const char kDissociateHelp[] =
    "usage: kelvctl dissociate PROFILE [--output NAME[,NAME...]] [--json]\n"
    "\n"
    "Takes PROFILE away from every connected output (or the ones named): the association\n"
    "is removed and, where the X11 _ICC_PROFILE property holds its bytes, the property\n"
    "too. The profile file itself stays.\n"
    "\n"
    "  --output NAMES  the outputs, a comma list; default every connected output\n"
    "  --json          print the steps as one JSON document\n"
    "\n"
    "Exit code: 0 done, 2 bad command line, 6 the colour manager or the display refused.\n"
    "\n"
    "Example:\n"
    "  kelvctl dissociate laptop.icc\n";

std::vector<std::string> OutputsOf(const Options& options, DisplayProfileStore& store) {
    if (!options.Has("output")) {
        const std::vector<std::string> outputs = store.Outputs();
        if (outputs.empty()) throw DisplayError("no connected output (" + store.Description() + ")");
        return outputs;
    }
    std::vector<std::string> outputs;
    const std::string& list = options.Required("output");
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (name.empty()) throw UsageError("--output needs output names, found \"" + list + "\"");
        outputs.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return outputs;
}

// Only a display profile belongs to a display; anything else is refused
// before the system is touched.
std::string DisplayProfilePath(const std::string& path) {
    const IccProfile profile = ReadIccProfile(ReadRegularFile(path), path);
    if (profile.deviceClass != "mntr")
        throw InputError(path + ": a profile of class '" + profile.deviceClass +
                         "' is no display profile (mntr) and cannot be a display's");
    if (profile.colourSpace != "RGB ")
        throw InputError(path + ": a display profile of colour space '" + profile.colourSpace + "' is not RGB");
    return AbsolutePath(path);
}

struct OutputSteps {
    std::string output;
    std::vector<AssociationStep> steps;
};

int Report(const std::string& command, const std::string& profile, const DisplayProfileStore& store,
           const std::vector<OutputSteps>& done, bool json) {
    if (json) {
        Json w;
        w["command"] = command;
        w["profile"] = profile;
        w["system"] = store.Description();
        Json& outputs = w["outputs"] = Json::array();
        for (const OutputSteps& output : done) {
            Json steps = Json::array();
            for (const AssociationStep& step : output.steps) steps.push_back({{"where", step.where}, {"what", step.what}});
            outputs.push_back({{"output", output.output}, {"steps", steps}});
        }
        PrintOut(JsonText(w) + "\n");
        return kExitOk;
    }
    std::string text = command + " " + profile + " (" + store.Description() + ")\n";
    for (const OutputSteps& output : done) {
        text += "output " + output.output + ":\n";
        for (const AssociationStep& step : output.steps) text += "  " + step.where + ": " + step.what + "\n";
    }
    PrintOut(text);
    return kExitOk;
}

}  // namespace

int RunAssociate(const Args& args) {
    const Options options("associate", args, {{"output", 1}, {"no-default", 0}, {"json", 0}});
    if (options.help()) {
        PrintOut(kAssociateHelp);
        return kExitOk;
    }
    const std::string profile = DisplayProfilePath(options.Positionals(1, "PROFILE").front());
    const std::unique_ptr<DisplayProfileStore> store = OpenDisplayProfileStore();
    std::vector<OutputSteps> done;
    for (const std::string& output : OutputsOf(options, *store))
        done.push_back({output, store->Associate(output, profile, !options.Has("no-default"))});
    return Report("associate", profile, *store, done, options.Has("json"));
}

int RunDissociate(const Args& args) {
    const Options options("dissociate", args, {{"output", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kDissociateHelp);
        return kExitOk;
    }
    const std::string profile = AbsolutePath(options.Positionals(1, "PROFILE").front());
    const std::unique_ptr<DisplayProfileStore> store = OpenDisplayProfileStore();
    std::vector<OutputSteps> done;
    for (const std::string& output : OutputsOf(options, *store)) done.push_back({output, store->Remove(output, profile)});
    return Report("dissociate", profile, *store, done, options.Has("json"));
}

int RunAssociations(const Args& args) {
    const Options options("associations", args, {{"output", 1}, {"json", 0}});
    if (options.help()) {
        PrintOut(kAssociationsHelp);
        return kExitOk;
    }
    if (!options.positional().empty())
        throw UsageError("unexpected argument \"" + options.positional().front() + "\"; see 'kelvctl associations --help'");
    const std::unique_ptr<DisplayProfileStore> store = OpenDisplayProfileStore();
    std::vector<OutputProfiles> lists;
    for (const std::string& output : OutputsOf(options, *store)) lists.push_back(store->List(output));
    if (options.Has("json")) {
        Json w;
        w["command"] = "associations";
        w["system"] = store->Description();
        Json& outputs = w["outputs"] = Json::array();
        for (const OutputProfiles& list : lists)
            outputs.push_back({{"output", list.output},
                               {"profiles", list.profiles},
                               {"default", list.defaultProfile.empty() ? Json(nullptr) : Json(list.defaultProfile)},
                               {"notes", list.notes}});
        PrintOut(JsonText(w) + "\n");
        return kExitOk;
    }
    std::string text = "display profiles (" + store->Description() + ")\n";
    for (const OutputProfiles& list : lists) {
        text += "output " + list.output + ":\n";
        if (list.profiles.empty()) text += "  no profile associated\n";
        for (const std::string& profile : list.profiles)
            text += "  " + profile + (profile == list.defaultProfile ? "  (default)" : "") + "\n";
        if (!list.defaultProfile.empty() && std::find(list.profiles.begin(), list.profiles.end(), list.defaultProfile) ==
                                                list.profiles.end())
            text += "  default: " + list.defaultProfile + "\n";
        for (const std::string& note : list.notes) text += "  (" + note + ")\n";
    }
    PrintOut(text);
    return kExitOk;
}

}  // namespace kelvctl
