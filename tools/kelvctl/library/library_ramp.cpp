#include "tools/kelvctl/library/library_ramp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/kelvctl/colour/colorimetry.h"
#include "kelvapi.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define KELVCTL_OPEN _open
#define KELVCTL_DUP _dup
#define KELVCTL_DUP2 _dup2
#define KELVCTL_CLOSE _close
#define KELVCTL_NULL_DEVICE "NUL"
#define KELVCTL_WRITE_ONLY _O_WRONLY
#else
#include <fcntl.h>
#include <unistd.h>
#define KELVCTL_OPEN open
#define KELVCTL_DUP dup
#define KELVCTL_DUP2 dup2
#define KELVCTL_CLOSE close
#define KELVCTL_NULL_DEVICE "/dev/null"
#define KELVCTL_WRITE_ONLY O_WRONLY
#endif

namespace kelvctl {

namespace {
constexpr int kColourTemperatureMode = 2;
const char kWord1[] = "kelvctl";
const char kWord2[] = "Panel";

// Points descriptor 1 at the null device, or at standard error, for the
// life of the object; the library writes its progress lines there.
class LibraryStdout {
public:
    explicit LibraryStdout(bool quiet) {
        std::fflush(stdout);
        const int target = quiet ? KELVCTL_OPEN(KELVCTL_NULL_DEVICE, KELVCTL_WRITE_ONLY) : 2;
        if (target < 0) return;
        saved_ = KELVCTL_DUP(1);
        if (saved_ >= 0 && KELVCTL_DUP2(target, 1) < 0) {
            KELVCTL_CLOSE(saved_);
            saved_ = -1;
        }
        if (quiet) KELVCTL_CLOSE(target);
    }
    ~LibraryStdout() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        KELVCTL_DUP2(saved_, 1);
        KELVCTL_CLOSE(saved_);
    }
    LibraryStdout(const LibraryStdout&) = delete;
    LibraryStdout& operator=(const LibraryStdout&) = delete;

private:
    int saved_ = -1;
};
constexpr uint8_t kEnginePanelGamma = 0x02;
}  // namespace

void ApplyPanelTransfer(ColorSettings& settings, const Panel& panel) {
    if (!panel.gamma) return;
    const double gamma = *panel.gamma;
    settings.engineFlag = static_cast<uint8_t>(settings.engineFlag | kEnginePanelGamma);
    static_assert(sizeof(settings.engineValue1) == sizeof(gamma), "engineValue1 carries a double");
    std::memcpy(&settings.engineValue1, &gamma, sizeof(gamma));
}

LibraryRamp CallRampExport(const KelvapiLibrary& library, Vendor vendor, double kelvin, const Panel& panel, bool quiet) {
    const auto rampExport = library.Export<KelvapiRampFn>(Describe(vendor).exportName);
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) settings.inputRamp[c][i] = IdentityEntry(i);
    const auto xyz = panel.ToArray();
    for (int i = 0; i < 12; ++i) settings.panelXYZ[i] = xyz[i];
    settings.UIGain = kelvin;  // the engine reads the temperature from here
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;
    settings.descriptionWord1 = kWord1;
    settings.descriptionWord2 = kWord2;
    ApplyPanelTransfer(settings, panel);

    ResultRecord record;
    std::memset(&record, 0, sizeof(record));
    LibraryRamp result;
    {
        const LibraryStdout redirect(quiet);
        result.status = rampExport(kColourTemperatureMode, &settings, &record.header, nullptr);
    }
    result.tables = ReadTables(vendor, record);
    return result;
}

namespace {
double EntryAt(const std::vector<double>& channel, double drive) {
    const double at = std::min(std::max(drive, 0.0), 1.0) * double(channel.size() - 1);
    const std::size_t below = static_cast<std::size_t>(at);
    if (below + 1 >= channel.size()) return channel.back();
    const double part = at - double(below);
    return channel[below] + (channel[below + 1] - channel[below]) * part;
}
}  // namespace

std::optional<Xyz> XyzAtDrive(const RampTable& table, const Panel& panel, double drive) {
    const std::optional<Mat3> rgbToXyz = PanelMatrix(panel);
    if (!rgbToXyz) return std::nullopt;
    Vec3 linear{};
    for (int c = 0; c < 3; ++c) {
        if (table.channel[c].empty()) return std::nullopt;
        const double output = EntryAt(table.channel[c], drive) / table.fullScale;
        if (!std::isfinite(output)) return std::nullopt;
        linear[c] = table.linearLight ? output : PanelDecode(output, panel.gamma);
    }
    const Vec3 xyz = Multiply(*rgbToXyz, linear);
    return Xyz{xyz[0], xyz[1], xyz[2]};
}

std::optional<Xyz> WhiteAtRampEnd(const RampTable& table, const Panel& panel) {
    const std::optional<Xyz> white = XyzAtDrive(table, panel, 1.0);
    if (!white || !(white->X + white->Y + white->Z > 0)) return std::nullopt;
    return white;
}

}  // namespace kelvctl
