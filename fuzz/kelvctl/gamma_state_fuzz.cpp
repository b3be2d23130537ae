// Arbitrary text as the saved-gamma file that 'kelvctl apply --reset' puts
// back. The reader refuses bad input only with InputError. An accepted file
// is a ramp of 2 to 65536 entries with three channels of one size; written
// again it is the text kelvctl saves, and reads as the same ramp.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/kelvctl/display/gamma_state.h"
#include "tools/kelvctl/panel/panel.h"
#include "scratch_file.h"

using kelvctl::GammaRamp;
using kelvfuzz::Check;

namespace {

bool SameRamp(const GammaRamp& a, const GammaRamp& b) {
    for (int c = 0; c < 3; ++c)
        if (a.channel[c] != b.channel[c]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GammaRamp ramp;
    try {
        ramp = kelvctl::ParseGammaCsv(text, "saved-gamma.csv");
    } catch (const kelvctl::InputError&) {
        return 0;  // any other exception escapes and is reported as a finding
    }
    Check(ramp.size() >= 2 && ramp.size() <= 65536, "the ramp has a size no display takes");
    Check(ramp.channel[1].size() == ramp.size() && ramp.channel[2].size() == ramp.size(),
          "the channels differ in size");

    const std::string written = kelvctl::GammaCsv(ramp);
    GammaRamp reread;
    try {
        reread = kelvctl::ParseGammaCsv(written, "saved-gamma.csv");
    } catch (const kelvctl::InputError&) {
        kelvfuzz::Fail("the reader refuses a saved ramp");
    }
    Check(SameRamp(ramp, reread), "save and read give another ramp");
    Check(kelvctl::GammaCsv(reread) == written, "a ramp is saved as two texts");
    return 0;
}
