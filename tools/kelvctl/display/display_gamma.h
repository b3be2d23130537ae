// The gamma ramp of one real display, behind one interface with a small
// adapter per platform: X11 RandR CRTC gamma on Linux, SetDeviceGammaRamp on
// a display's device context on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvctl {

// The display refused or cannot be reached; the message says which and why.
class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exit code of apply when the display refused.
constexpr int kExitDisplay = 6;

// 16-bit entries per channel, red, green, blue; all three the same size.
struct GammaRamp {
    std::vector<uint16_t> channel[3];
    std::size_t size() const { return channel[0].size(); }
};

GammaRamp IdentityGammaRamp(std::size_t size);
// Linear interpolation of each channel to another number of entries.
GammaRamp ResampleGammaRamp(const GammaRamp& ramp, std::size_t size);
// The largest difference of two ramps of the same size, in 16-bit steps.
int MaxGammaDifference(const GammaRamp& a, const GammaRamp& b);

class DisplayGamma {
public:
    virtual ~DisplayGamma() = default;
    // For people: "X11 display :0, output eDP-1".
    virtual std::string Description() const = 0;
    // For file names: letters, digits, '-', '_' and '.' only.
    virtual std::string Key() const = 0;
    virtual std::size_t RampSize() const = 0;
    virtual GammaRamp Read() = 0;  // throws DisplayError
    virtual void Write(const GammaRamp& ramp) = 0;  // throws DisplayError
};

struct DisplayOutput {
    std::string name;  // what --output takes
    std::string note;  // "primary", the gamma size, ...
};

// The outputs whose gamma can be set; throws DisplayError when no display
// can be reached at all.
std::vector<DisplayOutput> ListDisplayOutputs();

// The named output, or the primary (the first) one when name is empty.
std::unique_ptr<DisplayGamma> OpenDisplayGamma(const std::string& name);

// Keeps a name to letters, digits, '-', '_' and '.'.
std::string SafeFileKey(const std::string& text);

}  // namespace kelvctl
