// What 'kelvctl apply --watch' waits for: a change of the displays (X11
// RandR screen, CRTC and output events; Windows WM_DISPLAYCHANGE, session
// and power notifications) or the request to stop (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C, closing the console, logoff, shutdown, WM_CLOSE as taskkill sends).
#pragma once

#include <functional>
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
    // Run within Wait when the session ends under the watcher: Windows ends
    // the process as soon as its end-of-session message is answered, so the
    // calibration must go back before that, not after Wait returns Stop.
    virtual void OnSessionEnd(std::function<void()> action) = 0;
};

// Starts listening (and catching the stop requests) at once, so that nothing
// between two waits is missed; DisplayError when the display cannot be reached.
std::unique_ptr<DisplayWatch> WatchDisplays();

}  // namespace kelvctl
