// What 'kelvctl apply --watch' waits for: a change of the displays (X11
// RandR screen, CRTC and output events; Windows WM_DISPLAYCHANGE, session
// and power notifications) or the request to stop (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C, closing the console, logoff, shutdown).
#pragma once

#include <memory>

namespace kelvctl {

enum class WatchEvent {
    Stop,             // the user or the session asks kelvctl to end
    DisplaysChanged,  // an output appeared or left, changed mode, or woke
    Tick,             // nothing happened within the time given
};

class DisplayWatch {
public:
    virtual ~DisplayWatch() = default;
    virtual WatchEvent Wait(int timeoutMs) = 0;
};

// Starts listening (and catching the stop requests) at once, so that nothing
// between two waits is missed; DisplayError when the display cannot be reached.
std::unique_ptr<DisplayWatch> WatchDisplays();

}  // namespace kelvctl
