// The ramp a display had before kelvctl's first apply, kept in the user's
// state folder so that 'kelvctl apply --reset' can put it back:
// $XDG_STATE_HOME/kelvctl (or ~/.local/state/kelvctl) on POSIX,
// %LOCALAPPDATA%\kelvctl on Windows; one file per display output.
#pragma once

#include <optional>
#include <string>

#include "tools/kelvctl/display/display_gamma.h"

namespace kelvctl {

// "<state folder>/saved-gamma-<key>.csv"; InputError when no state folder
// can be named (no HOME or LOCALAPPDATA).
std::string SavedGammaPath(const std::string& key);

// The saved ramp, or empty when there is none; InputError for a damaged file.
std::optional<GammaRamp> LoadSavedGamma(const std::string& path);
// Creates the folder when needed and writes the file all at once.
void SaveGamma(const std::string& path, const GammaRamp& ramp);
void ForgetSavedGamma(const std::string& path);

std::string GammaCsv(const GammaRamp& ramp);
// "index,red,green,blue" rows 0 to n-1 after an optional header line.
GammaRamp ParseGammaCsv(const std::string& text, const std::string& source);

}  // namespace kelvctl
