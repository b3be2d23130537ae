// The gamma ramp of real displays, behind one interface with a small
// adapter per platform: X11 RandR CRTC gamma on Linux, SetDeviceGammaRamp on
// each display's own device context on Windows.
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

// The display API itself turned the ramp down (Windows keeps ramps near the
// identity), as opposed to a display that cannot be reached.
class RampRefusedError : public DisplayError {
public:
    using DisplayError::DisplayError;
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
// The ramp that gives first `inner`, then `outer` on its result: each entry
// of inner looks up outer (interpolated), channel by channel.
GammaRamp ComposeGammaRamps(const GammaRamp& outer, const GammaRamp& inner);
// Why a ramp cannot be a display's calibration ("all zero", "not monotonic:
// green falls at entry 17"), or empty when it can.
std::string GammaRampProblem(const GammaRamp& ramp);

class DisplayGamma {
public:
    virtual ~DisplayGamma() = default;
    // What --output takes: "DUMMY0", "\\.\DISPLAY1".
    virtual std::string Name() const = 0;
    // For people: "X11 display :0, output eDP-1".
    virtual std::string Description() const = 0;
    // For file names: letters, digits, '-', '_' and '.' only.
    virtual std::string Key() const = 0;
    // The monitor as the EDID sources name it: the output name on X11, the
    // monitor's device instance on Windows; empty when unknown.
    virtual std::string MonitorId() const = 0;
    // The EDID the display API itself gives for the output (X11: the RandR
    // output property "EDID"); empty when it gives none.
    virtual std::vector<uint8_t> Edid() = 0;
    virtual std::string EdidOrigin() const = 0;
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

// The named outputs in the order given, or every connected one (the primary
// first) when names is empty; DisplayError for a name that is not connected.
std::vector<std::unique_ptr<DisplayGamma>> OpenDisplayGammas(const std::vector<std::string>& names);

// The display as a whole, for the watcher's lock: "x11-_0", "win-desktop".
std::string DisplayKey();

// Keeps a name to letters, digits, '-', '_' and '.'.
std::string SafeFileKey(const std::string& text);

}  // namespace kelvctl
