#include "tools/kelvctl/library/kelvin_range.h"

#include "tools/kelvctl/io/command_line.h"

namespace kelvctl {

double ParseKelvinOption(const std::string& option, const std::string& text) {
    const double kelvin = ParseNumberOption(option, text);
    if (!(kelvin >= kMinKelvin && kelvin <= kMaxKelvin))
        throw UsageError("--" + option + " must be from 1000 to 25000 K (the engine's range), found " + text);
    return kelvin;
}

}  // namespace kelvctl
