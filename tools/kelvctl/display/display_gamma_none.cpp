// Builds without a display API (POSIX without X11 development files).
#include "tools/kelvctl/display/display_gamma.h"

namespace kelvctl {

std::vector<DisplayOutput> ListDisplayOutputs() {
    throw DisplayError("this kelvctl was built without X11 RandR, so it cannot reach a display's gamma");
}

std::unique_ptr<DisplayGamma> OpenDisplayGamma(const std::string&) {
    throw DisplayError("this kelvctl was built without X11 RandR, so it cannot reach a display's gamma");
}

}  // namespace kelvctl
