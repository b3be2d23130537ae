// What kelvctl apply keeps per display output in the user's state folder
// ($XDG_STATE_HOME/kelvctl or ~/.local/state/kelvctl on POSIX,
// %LOCALAPPDATA%\kelvctl on Windows): the ramp the output had before the
// first apply (its calibration, which apply composes with and --reset puts
// back) and the temperature last applied (where --fade starts).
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

// "<state folder>/<file>", the folder created (user-only) when needed.
std::string StateFilePath(const std::string& file);

// "<state folder>/last-kelvin-<key>.txt".
std::string LastKelvinPath(const std::string& key);
// The temperature last applied, or empty when none is kept (or the file is
// not a plain number within range).
std::optional<double> LoadLastKelvin(const std::string& path);
void SaveLastKelvin(const std::string& path, double kelvin);

std::string GammaCsv(const GammaRamp& ramp);
// "index,red,green,blue" rows 0 to n-1 after an optional header line.
GammaRamp ParseGammaCsv(const std::string& text, const std::string& source);

}  // namespace kelvctl
