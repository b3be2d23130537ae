// The EDIDs of the connected displays: on Linux the kernel's
// /sys/class/drm/<card>-<connector>/edid files, on Windows the EDID value
// of each present monitor device in the registry (SetupAPI).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvctl {

struct ConnectedEdid {
    std::string connector;  // "card0-eDP-1", or the monitor's device instance on Windows
    std::string origin;     // the file or registry key it came from
    std::vector<uint8_t> bytes;
};

// Every connected display that reports an EDID, in a stable order.
std::vector<ConnectedEdid> FindConnectedEdids();

// The EDID of one display output, as the display layer names it (an X11
// RandR output name, a Windows monitor's device instance); empty when no
// connected display matches exactly one.
std::optional<ConnectedEdid> ConnectedEdidFor(const std::string& monitorId);

#if !defined(_WIN32)
// The same against a list already read (the DRM connector "card0-HDMI-A-1"
// matches the X output "HDMI-A-1", "HDMI-1" or "HDMI1").
std::optional<ConnectedEdid> MatchConnectedEdid(const std::vector<ConnectedEdid>& found, const std::string& output);

// The same from a DRM class folder other than /sys/class/drm.
std::vector<ConnectedEdid> FindConnectedEdidsIn(const std::string& drmFolder);
#endif

}  // namespace kelvctl
