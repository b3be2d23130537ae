// kelvctl make-profile: a minimal ICC v4 display profile for a panel, so
// that a user without a profile can try the gamut stage.
#include <ctime>

#include "colorimetry.h"
#include "command_common.h"
#include "commands.h"
#include "icc_writer.h"
#include "options.h"
#include "panel_source.h"
#include "output_files.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl make-profile --panel PANEL.json OUT.icc\n"
    "\n"
    "Writes an ICC v4.3 display profile for the panel: description (the panel's name), copyright,\n"
    "D50 media white, Bradford adaptation from the panel's white, the red, green and blue\n"
    "colorants, parametric tone curves (sRGB, or the panel's \"gamma\") and the white luminance\n"
    "(the panel's \"luminance\", else 80 cd/m2). Does not need the library. OUT.icc is replaced\n"
    "if it exists.\n";
}

// Goes from panel description to finished file without loading the library, so its only results
// are kExitOk or an exception. There is no JSON form, and the panel may come from any of the three
// panel options.
int RunMakeProfile(const Args& args) {
    const Options options("make-profile", args, {{"panel", 1}, {"panel-edid", 1}, {"panel-icc", 1}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (options.positional().size() != 1)
        throw UsageError("'kelvctl make-profile' takes exactly one OUT.icc; see 'kelvctl make-profile --help'");
    const PanelSource source = LoadPanelSource(options);
    const std::string panelFile = source.origin;
    const std::string& out = options.positional().front();
    const Panel panel = source.panel;
    // The profile is binary data held in a std::string. size() counts zero bytes as well, so the
    // byte count printed below is that of the whole profile. The current time is passed in as an
    // argument, so two runs for one panel need not give identical files.
    const std::string profile = BuildDisplayProfile(panel, std::time(nullptr));
    WriteFileAtomically(out, profile);
    // Worked out only for the message: the panel's white is stored as XYZ, and x and y are easier
    // to compare with a data sheet.
    const Chromaticity white = ToChromaticity(panel.white);
    PrintOut("wrote " + out + " (" + std::to_string(profile.size()) + " bytes): ICC v4.3 display profile \"" +
             panel.name + "\", white x " + Format("%.4f", white.x) + " y " + Format("%.4f", white.y) + "\n");
    return kExitOk;
}

}  // namespace kelvctl
