// The profile description the gamut stage gives a profile:
// "Ravo_" word1 <vendor token> word2 "_" <gamut name>.
#pragma once

#include <cstdint>
#include <string>

#include "kelvapi.h"
#include "kelvapi/gamut/profile_guard.h"

namespace kelvapi {

// "_8086_" for VendorCode 0, 3 and 4, "_1002_" for 1, "_10DE_" for 2, empty
// for every other value (the Qualcomm gamut pass among them).
const char* VendorToken(int32_t vendorCode);

// "sRGB", "AdobeRGB", "DCIP3", "Display_P3" for GamutMode 0 to 3, else empty.
const char* GamutName(uint32_t gamutMode);

// The description for the settings' two words (a null word counts as empty)
// and GamutMode.
std::string ComposeDescription(int32_t vendorCode, const ColorSettings& settings);

// Has the profile library rename the profile at the settings' icmPath.
// ERR_FILE_ACCESS for a null path (nothing logged), ERR_GENERAL for an empty
// one, ERR_LIBRARY_UNAVAILABLE without the library or its changeDescription,
// else the library's result.
// `current`, when given and taken, holds the profile's bytes as they are
// now: the entries the edit drops are found in it instead of in the file.
int32_t ChangeDes(int32_t vendorCode, const ColorSettings* settings, const ProfileSnapshot* current = nullptr);

}  // namespace kelvapi
