#include "tools/kelvctl/display/gamma_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/library/kelvin_range.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/io/utf8.h"

namespace fs = std::filesystem;

namespace kelvctl {

namespace {
constexpr std::size_t kMaxStateBytes = 1u << 20;
constexpr std::size_t kMaxEntries = 65536;

std::string Environment(const char* name) { return EnvironmentUtf8(name); }

fs::path StateFolder() {
#if defined(_WIN32)
    const std::string local = Environment("LOCALAPPDATA");
    if (local.empty()) throw InputError("LOCALAPPDATA is not set, so there is no folder to keep the display's ramp in");
    return fs::u8path(local) / "kelvctl";
#else
    const std::string state = Environment("XDG_STATE_HOME");
    if (!state.empty() && state[0] == '/') return fs::u8path(state) / "kelvctl";
    const std::string home = Environment("HOME");
    if (home.empty()) throw InputError("neither XDG_STATE_HOME nor HOME is set, so there is no folder to keep the display's ramp in");
    return fs::u8path(home) / ".local" / "state" / "kelvctl";
#endif
}

bool ParseEntry(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}
}  // namespace

std::string SavedGammaPath(const std::string& key) { return (StateFolder() / fs::u8path("saved-gamma-" + key + ".csv")).u8string(); }

std::string StateFilePath(const std::string& file) {
    const fs::path folder = StateFolder();
    CreateUserFolders(folder.string());
    return (folder / file).string();
}

std::string LastKelvinPath(const std::string& key) { return (StateFolder() / ("last-kelvin-" + key + ".txt")).string(); }

std::optional<double> LoadLastKelvin(const std::string& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return std::nullopt;
    try {
        std::string text = ReadRegularFile(path, 64);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        char* end = nullptr;
        const double kelvin = std::strtod(text.c_str(), &end);
        if (text.empty() || end == nullptr || *end != '\0' || !(kelvin >= kMinKelvin && kelvin <= kMaxKelvin)) return std::nullopt;
        return kelvin;
    } catch (const InputError&) {
        return std::nullopt;  // only the fade's start is lost
    }
}

void SaveLastKelvin(const std::string& path, double kelvin) {
    CreateUserFolders(fs::path(path).parent_path().string());
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g\n", kelvin);
    OutputFile(path, Privacy::UserOnly).Commit(text);
}

std::string GammaCsv(const GammaRamp& ramp) {
    std::ostringstream out;
    out << "index,red,green,blue\n";
    for (std::size_t i = 0; i < ramp.size(); ++i)
        out << i << "," << ramp.channel[0][i] << "," << ramp.channel[1][i] << "," << ramp.channel[2][i] << "\n";
    return out.str();
}

GammaRamp ParseGammaCsv(const std::string& text, const std::string& source) {
    GammaRamp ramp;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || (lineNumber == 1 && line.rfind("index", 0) == 0)) continue;
        std::istringstream fields(line);
        std::string field;
        long values[4] = {};
        int count = 0;
        while (std::getline(fields, field, ',')) {
            if (count >= 4 || !ParseEntry(field, values[count])) count = 5;
            if (count > 4) break;
            ++count;
        }
        const bool inRange = values[1] >= 0 && values[1] <= 65535 && values[2] >= 0 && values[2] <= 65535 &&
                             values[3] >= 0 && values[3] <= 65535;
        if (count != 4 || !inRange || values[0] != static_cast<long>(ramp.size()) || ramp.size() >= kMaxEntries)
            throw InputError(source + ":" + std::to_string(lineNumber) +
                             ": expected \"index,red,green,blue\" with the next index and values 0 to 65535");
        for (int c = 0; c < 3; ++c) ramp.channel[c].push_back(static_cast<uint16_t>(values[c + 1]));
    }
    if (ramp.size() < 2) throw InputError(source + ": no gamma ramp in the file");
    return ramp;
}

std::optional<GammaRamp> LoadSavedGamma(const std::string& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(fs::u8path(path), error))) return std::nullopt;
    return ParseGammaCsv(ReadRegularFile(path, kMaxStateBytes), path);
}

void SaveGamma(const std::string& path, const GammaRamp& ramp) {
    // The saved ramp is the user's own state: folder and file user-only.
    CreateUserFolders(fs::u8path(path).parent_path().u8string());
    OutputFile(path, Privacy::UserOnly).Commit(GammaCsv(ramp));
}

void ForgetSavedGamma(const std::string& path) {
    std::error_code error;
    fs::remove(fs::u8path(path), error);
}

}  // namespace kelvctl
