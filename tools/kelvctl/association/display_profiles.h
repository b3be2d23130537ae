// Which ICC profile is a display's own: the association of profiles with
// each output, behind one interface with an adapter per platform — colord
// and the X11 _ICC_PROFILE property on Linux, the colour-management calls of
// mscms on Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kelvctl/display/display_gamma.h"

namespace kelvctl {

// What an output has: the profiles associated with it and its default.
struct OutputProfiles {
    std::string output;                 // what --output takes
    std::vector<std::string> profiles;  // full paths, as the system names them
    std::string defaultProfile;         // empty when none is set
    std::vector<std::string> notes;     // where each fact comes from
};

// One thing done to the system, for the summary: "colord: device
// xrandr-DUMMY0: profile added and made the default".
struct AssociationStep {
    std::string where;
    std::string what;
};

class DisplayProfileStore {
public:
    virtual ~DisplayProfileStore() = default;
    // For people: "colord and X11 display :0", "Windows (mscms, fallback calls)".
    virtual std::string Description() const = 0;
    // The outputs a profile can be associated with, the primary first.
    virtual std::vector<std::string> Outputs() = 0;
    // Associates the profile (a readable ICC display profile, full path)
    // with the output; with makeDefault it becomes the output's default and
    // takes effect without a reboot. Throws DisplayError.
    virtual std::vector<AssociationStep> Associate(const std::string& output, const std::string& profile,
                                                   bool makeDefault) = 0;
    // Removes the association; the profile file itself stays.
    virtual std::vector<AssociationStep> Remove(const std::string& output, const std::string& profile) = 0;
    virtual OutputProfiles List(const std::string& output) = 0;
};

// Throws DisplayError when neither the colour manager nor the display can
// be reached at all.
std::unique_ptr<DisplayProfileStore> OpenDisplayProfileStore();

}  // namespace kelvctl
