// Builds without a display API (POSIX without X11 development files).
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/display_watch.h"

namespace kelvctl {

namespace {
const char kNoDisplay[] = "this kelvctl was built without X11 RandR, so it cannot reach a display's gamma";
}

std::vector<DisplayOutput> ListDisplayOutputs() { throw DisplayError(kNoDisplay); }

std::vector<std::unique_ptr<DisplayGamma>> OpenDisplayGammas(const std::vector<std::string>&) {
    throw DisplayError(kNoDisplay);
}

std::string DisplayKey() { return "none"; }

std::unique_ptr<DisplayWatch> WatchDisplays() { throw DisplayError(kNoDisplay); }

}  // namespace kelvctl
