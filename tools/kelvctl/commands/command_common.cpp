#include "tools/kelvctl/commands/command_common.h"

#include <cstdio>

#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/io/options.h"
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
    JsonWriter json;
    json.BeginObject();
    json.Key("error").String(message);
    json.Key("status").Null();
    json.Key("exit").Integer(exitCode);
    json.EndObject();
    PrintOut(json.text() + "\n");
}

void WriteStatusJson(JsonWriter& json, int32_t status) {
    const StatusInfo info = DescribeStatus(status);
    json.Key("status").BeginObject();
    json.Key("value").Integer(status);
    json.Key("hex").String(StatusValueText(status));
    json.Key("name").String(info.name);
    json.Key("meaning").String(info.meaning);
    json.EndObject();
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

void WritePanelJson(JsonWriter& json, const Panel& panel, const std::string& file) {
    json.Key("panel").BeginObject();
    json.Key("name").String(panel.name);
    json.Key("file").String(file);
    const auto xyz = panel.ToArray();
    json.Key("panelXYZ").Numbers(std::vector<double>(xyz.begin(), xyz.end()));
    json.EndObject();
}

}  // namespace kelvctl
