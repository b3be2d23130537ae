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

}  // namespace kelvctl
