// Arbitrary text as a kelvctl panel file. The reader refuses bad input only
// with InputError; an accepted panel has a non-empty name, finite XYZ with
// no negative component and Y > 0, a luminance in (0, 10000] and a gamma in
// [1, 4] when given; written back with kelvctl's JSON writer it reads as the
// same panel, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/kelvctl/report/json_output.h"
#include "tools/kelvctl/panel/panel.h"
#include "panel_checks.h"
#include "scratch_file.h"

using kelvctl::Panel;
using kelvctl::Xyz;
using kelvfuzz::Check;

namespace {

void CheckRanges(const Panel& panel) {
    Check(!panel.name.empty(), "the panel has no name");
    kelvfuzz::CheckPanelRanges(panel);
}

std::string WritePanel(const Panel& panel) {
    kelvctl::Json json;
    json["name"] = panel.name;
    const struct {
        const char* field;
        const Xyz& xyz;
    } primaries[] = {{"red", panel.red}, {"green", panel.green}, {"blue", panel.blue}, {"white", panel.white}};
    for (const auto& primary : primaries)
        json[primary.field] = {primary.xyz.X, primary.xyz.Y, primary.xyz.Z};
    if (panel.luminance) json["luminance"] = *panel.luminance;
    if (panel.gamma) json["gamma"] = *panel.gamma;
    return kelvctl::JsonText(json);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SamePanel(const Panel& a, const Panel& b) {
    const auto first = a.ToArray();
    const auto second = b.ToArray();
    for (std::size_t i = 0; i < first.size(); ++i)
        if (!SameBits(first[i], second[i])) return false;
    const auto sameOptional = [](const auto& x, const auto& y) {
        return x.has_value() == y.has_value() && (!x || SameBits(*x, *y));
    };
    return a.name == b.name && sameOptional(a.luminance, b.luminance) && sameOptional(a.gamma, b.gamma);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Panel panel;
    try {
        panel = kelvctl::ParsePanel(text, "fuzz.json");
    } catch (const kelvctl::InputError&) {
        return 0;  // any other exception escapes and is reported as a finding
    }
    CheckRanges(panel);

    const std::string written = WritePanel(panel);
    Panel reread;
    try {
        reread = kelvctl::ParsePanel(written, "fuzz.json");
    } catch (const kelvctl::InputError&) {
        kelvfuzz::Fail("the reader refuses a written panel");
    }
    Check(SamePanel(panel, reread), "write and read give another panel");
    return 0;
}
