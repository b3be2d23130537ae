#include "tools/kelvctl/commands/command_common.h"

#include <cstdio>

#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/library/status_names.h"

namespace kelvctl {

void PrintOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PrintErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

namespace {
struct GamutName {
    const char* flag;
    const char* title;
    uint32_t mode;
};
const GamutName kGamuts[] = {
    {"none", "no gamut mapping", KELVAPI_GAMUT_NONE}, {"srgb", "sRGB", KELVAPI_GAMUT_SRGB},
    {"adobe-rgb", "Adobe RGB", KELVAPI_GAMUT_ADOBE_RGB}, {"dci-p3", "DCI-P3", KELVAPI_GAMUT_DCI_P3},
    {"display-p3", "Display P3", KELVAPI_GAMUT_DISPLAY_P3},
};
}  // namespace

bool ParseGamut(const std::string& name, uint32_t& gamutMode) {
    const std::string lower = LowerCase(name);
    for (const GamutName& gamut : kGamuts)
        if (lower == gamut.flag) {
            gamutMode = gamut.mode;
            return true;
        }
    return false;
}

const char* GamutTitle(uint32_t gamutMode) {
    for (const GamutName& gamut : kGamuts)
        if (gamut.mode == gamutMode) return gamut.title;
    return "unknown gamut";
}

const char* GamutFlag(uint32_t gamutMode) {
    for (const GamutName& gamut : kGamuts)
        if (gamut.mode == gamutMode) return gamut.flag;
    return "unknown";
}

void PrintErrorJson(const std::string& message, int exitCode) {
    Json json;
    json["error"] = message;
    json["status"] = nullptr;
    json["exit"] = exitCode;
    PrintOut(JsonText(json) + "\n");
}

void WriteStatusJson(Json& json, int32_t status) {
    const StatusInfo info = DescribeStatus(status);
    Json& out = json["status"];
    out["value"] = status;
    out["hex"] = StatusValueText(status);
    out["name"] = info.name;
    out["meaning"] = info.meaning;
}

std::string StatusReport(int32_t status) {
    return "status: " + StatusLine(status) + "\n";
}

void PrepareLogFolder() {
    std::string note;
    EnsureLogFolder(note);
    if (!note.empty()) PrintErr("kelvctl: " + note + "\n");
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

void WritePanelJson(Json& json, const Panel& panel, const std::string& file) {
    Json& out = json["panel"];
    out["name"] = panel.name;
    out["file"] = file;
    out["panelXYZ"] = panel.ToArray();
}

}  // namespace kelvctl
