// The profile library (RavoProfyle) loaded the way KELVAPI loads it: from the
// folder KELVAPI itself was loaded from, by full path, its exports looked up
// by name. kelvctl reaches the curve edits through it, so that every profile
// edit is made by the one library that edits profiles.
//
// kelvctl is a host and includes no sibling's header: the entry points'
// types are declared here from the library's documented signatures (its
// README and ravoprofyle.h); a test checks that they are the same types.
#pragma once

#include <cstdint>
#include <string>

#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/loaded_module.h"

namespace kelvctl {

// writeVcgt / writeMHC2Curves: 3 x entries 16-bit values, red, green, blue.
using ProfyleCurveEditFn = int32_t(KELVAPI_CALL*)(const char* path, const uint16_t* curves, uint32_t entries,
                                                  uint32_t flags);
// The stored curve is the profile's own vcgt applied after the given one.
constexpr uint32_t kProfyleCurvesAfterCalibration = 0x1u;

// "RavoProfyle.dll" / "libRavoProfyle.so".
std::string ProfileLibraryFileName();

class ProfileLibrary {
public:
    // Loads the library beside `kelvapi`; throws LibraryError.
    explicit ProfileLibrary(const KelvapiLibrary& kelvapi);

    const std::string& path() const { return module_.path(); }
    // The export of that name; throws LibraryError when it is missing.
    ProfyleCurveEditFn CurveEdit(const char* name) const;

private:
    LoadedModule module_;
};

}  // namespace kelvctl
