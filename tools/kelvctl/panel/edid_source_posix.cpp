#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/kelvctl/panel/edid_source.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/safe_files.h"

namespace fs = std::filesystem;

namespace kelvctl {

namespace {
constexpr std::size_t kMaxEdidBytes = 32768;

// The connector's status file says "connected" for a display that is plugged
// in; a connector without a status file is taken as connected.
bool Connected(const fs::path& connector) {
    try {
        return ReadRegularFile((connector / "status").string(), 64).rfind("connected", 0) == 0;
    } catch (const InputError&) {
        return !fs::exists(connector / "status");
    }
}
}  // namespace

std::vector<ConnectedEdid> FindConnectedEdidsIn(const std::string& drmFolder) {
    std::vector<ConnectedEdid> found;
    std::error_code error;
    for (fs::directory_iterator it(drmFolder, error), end; !error && it != end; it.increment(error)) {
        const fs::path connector = it->path();
        const fs::path edid = connector / "edid";
        if (!fs::exists(edid, error) || !Connected(connector)) continue;
        try {
            const std::string bytes = ReadRegularFile(edid.string(), kMaxEdidBytes);
            if (bytes.empty()) continue;  // the connector has no display
            found.push_back({connector.filename().string(), edid.string(), {bytes.begin(), bytes.end()}});
        } catch (const InputError&) {
            // An unreadable connector is skipped; the others still count.
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ConnectedEdid& a, const ConnectedEdid& b) { return a.connector < b.connector; });
    return found;
}

std::vector<ConnectedEdid> FindConnectedEdids() { return FindConnectedEdidsIn("/sys/class/drm"); }

namespace {
// X drivers name the kernel's connectors their own way: the modesetting
// driver drops HDMI's "-A", others drop every '-'.
std::string LooseOutputName(std::string name) {
    const std::size_t hdmi = name.find("HDMI-A-");
    if (hdmi != std::string::npos) name.erase(hdmi + 4, 2);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}

std::string WithoutCard(const std::string& connector) {
    const std::size_t dash = connector.find('-');
    return connector.rfind("card", 0) == 0 && dash != std::string::npos ? connector.substr(dash + 1) : connector;
}
}  // namespace

std::optional<ConnectedEdid> MatchConnectedEdid(const std::vector<ConnectedEdid>& found, const std::string& output) {
    if (output.empty()) return std::nullopt;
    for (const ConnectedEdid& edid : found)
        if (WithoutCard(edid.connector) == output) return edid;
    std::optional<ConnectedEdid> loose;
    for (const ConnectedEdid& edid : found) {
        if (LooseOutputName(WithoutCard(edid.connector)) != LooseOutputName(output)) continue;
        if (loose) return std::nullopt;  // two cards with the same connector: no guess
        loose = edid;
    }
    return loose;
}

std::optional<ConnectedEdid> ConnectedEdidFor(const std::string& monitorId) {
    return MatchConnectedEdid(FindConnectedEdids(), monitorId);
}

}  // namespace kelvctl
