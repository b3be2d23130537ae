// Builds without a colour manager or a display library reach no display's
// profiles; the commands say so.
#include "tools/kelvctl/association/display_profiles.h"

namespace kelvctl {

std::unique_ptr<DisplayProfileStore> OpenDisplayProfileStore() {
    throw DisplayError("this kelvctl was built without colord and X11: it cannot associate a profile with a display");
}

}  // namespace kelvctl
