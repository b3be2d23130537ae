#include "tools/kelvctl/measure/verification.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/kelvctl/colour/colorimetry.h"

namespace kelvctl {

namespace {

const char* const kReadingFields[] = {"RGB_R", "RGB_G", "RGB_B", "XYZ_X", "XYZ_Y", "XYZ_Z"};
// Argyll writes device values with a few decimals; this is far below a step.
constexpr double kSameDrive = 1e-6;

std::optional<double> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

const CgatsTable& ReadingTable(const std::vector<CgatsTable>& tables, const std::string& source) {
    for (const CgatsTable& table : tables) {
        bool all = true;
        for (const char* field : kReadingFields) all = all && table.Field(field).has_value();
        if (all) return table;
    }
    std::string missing;
    for (const char* field : kReadingFields)
        if (!tables.front().Field(field)) missing += std::string(missing.empty() ? "" : ", ") + field;
    throw InputError(source + ": no table holds device RGB and measured XYZ (RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z); " +
                     "the first (" + tables.front().identifier + ") lacks " + missing);
}

std::string PatchName(const CgatsTable& table, std::size_t row) {
    for (const char* idField : {"SAMPLE_ID", "SAMPLE_LOC"})
        if (const auto column = table.Field(idField)) return table.rows[row][*column];
    return std::to_string(row + 1);
}

Reading ReadRow(const CgatsTable& table, std::size_t row, const std::string& source) {
    Reading reading;
    reading.id = PatchName(table, row);
    double values[6];
    for (int i = 0; i < 6; ++i) {
        const std::string& text = table.rows[row][*table.Field(kReadingFields[i])];
        const std::optional<double> value = Number(text);
        const std::string where = source + ": patch " + reading.id + ": " + kReadingFields[i];
        if (!value) throw InputError(where + " is not a finite number: \"" + text + "\"");
        if (i < 3 && (*value < 0 || *value > 100)) throw InputError(where + " is " + text + ", outside 0 to 100");
        if (i >= 3 && *value < 0) throw InputError(where + " is negative (" + text + "); a reading cannot be");
        values[i] = *value;
    }
    reading.rgb = {values[0] / 100, values[1] / 100, values[2] / 100};
    reading.xyz = {values[3], values[4], values[5]};
    return reading;
}

bool Near(double a, double b) { return std::fabs(a - b) <= kSameDrive; }

PatchKind KindOf(const Vec3& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    if (Near(r, g) && Near(g, b)) {
        if (Near(r, 1)) return PatchKind::White;
        if (Near(r, 0)) return PatchKind::Black;
        return PatchKind::Grey;
    }
    if (Near(r, 1) && Near(g, 0) && Near(b, 0)) return PatchKind::Red;
    if (Near(r, 0) && Near(g, 1) && Near(b, 0)) return PatchKind::Green;
    if (Near(r, 0) && Near(g, 0) && Near(b, 1)) return PatchKind::Blue;
    return PatchKind::Other;
}

std::optional<double> WhiteCdm2(const CgatsTable& table, const std::string& source) {
    if (const auto luminance = table.Keyword("LUMINANCE_XYZ_CDM2")) {
        // "X Y Z" of the white in cd/m2.
        const std::size_t first = luminance->find_first_not_of(' ');
        const std::size_t y = luminance->find(' ', first);
        const std::optional<double> value =
            y == std::string::npos ? std::nullopt : Number(luminance->substr(y + 1, luminance->find(' ', y + 1) - y - 1));
        if (!value || *value <= 0)
            throw InputError(source + ": LUMINANCE_XYZ_CDM2 is not three numbers with Y above 0: \"" + *luminance + "\"");
        return value;
    }
    return std::nullopt;
}

}  // namespace

const char* PatchKindName(PatchKind kind) {
    switch (kind) {
        case PatchKind::White: return "white";
        case PatchKind::Black: return "black";
        case PatchKind::Grey: return "grey";
        case PatchKind::Red: return "red";
        case PatchKind::Green: return "green";
        case PatchKind::Blue: return "blue";
        case PatchKind::Other: break;
    }
    return "other";
}

Readings ReadingsFromCgats(const std::vector<CgatsTable>& tables, const std::string& source) {
    const CgatsTable& table = ReadingTable(tables, source);
    if (table.rows.empty()) throw InputError(source + ": the readings table holds no patches");
    Readings readings;
    bool white = false;
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        readings.patches.push_back(ReadRow(table, row, source));
        const Reading& reading = readings.patches.back();
        if (KindOf(reading.rgb) != PatchKind::White) continue;
        if (!(reading.xyz.Y > 0))
            throw InputError(source + ": patch " + reading.id + ": the white reads Y = 0; was the instrument covered?");
        white = true;
    }
    if (!white) throw InputError(source + ": no white patch (RGB 100 100 100) to verify against");
    readings.whiteCdm2 = WhiteCdm2(table, source);
    const std::optional<std::string> normalised = table.Keyword("NORMALIZED_TO_Y_100");
    if (!readings.whiteCdm2 && normalised && *normalised == "NO") {
        for (const Reading& reading : readings.patches)
            if (KindOf(reading.rgb) == PatchKind::White) readings.whiteCdm2 = reading.xyz.Y;
    }
    return readings;
}

namespace {

Xyz MeanWhite(const Readings& readings) {
    Xyz sum;
    int count = 0;
    for (const Reading& reading : readings.patches) {
        if (KindOf(reading.rgb) != PatchKind::White) continue;
        sum.X += reading.xyz.X;
        sum.Y += reading.xyz.Y;
        sum.Z += reading.xyz.Z;
        ++count;
    }
    return {sum.X / count, sum.Y / count, sum.Z / count};
}

const Xyz* PanelPrimary(const Panel& panel, PatchKind kind) {
    switch (kind) {
        case PatchKind::Red: return &panel.red;
        case PatchKind::Green: return &panel.green;
        case PatchKind::Blue: return &panel.blue;
        default: return nullptr;
    }
}

void Judge(PatchResult& patch, const VerifyLimits& limits) {
    if (!limits.uvTolerance) return;
    if (patch.kind == PatchKind::White) patch.pass = *patch.deltaUv <= *limits.uvTolerance;
    else if (patch.balance) patch.pass = patch.balance->deltaE2000 <= limits.deltaE;
}

PatchResult Evaluate(const Reading& reading, const Panel& panel, const Verification& verification,
                     const std::optional<double>& whiteCdm2) {
    PatchResult patch;
    patch.reading = reading;
    patch.kind = KindOf(reading.rgb);
    const Xyz& xyz = reading.xyz;
    const bool neutral = patch.kind == PatchKind::White || patch.kind == PatchKind::Black || patch.kind == PatchKind::Grey;
    if (xyz.X + xyz.Y + xyz.Z > 0) {
        patch.xy = ToChromaticity(xyz);
        // A temperature means something only for a white or a grey.
        if (neutral) patch.cctDuv = CctAndDuv(*patch.xy);
    }
    patch.relativeLuminance = xyz.Y / verification.white.Y;
    if (whiteCdm2) patch.cdm2 = patch.relativeLuminance * *whiteCdm2;
    if (neutral) patch.balance = GreyBalanceOf(xyz, verification.target.xy, verification.white.Y);
    if (patch.kind == PatchKind::Grey) {
        const double drive = reading.rgb[0];
        patch.panelLuminance = PanelDecode(drive, panel.gamma);
        if (patch.relativeLuminance > 0) patch.effectiveGamma = std::log(patch.relativeLuminance) / std::log(drive);
    }
    if (patch.kind == PatchKind::White)
        patch.deltaUv = UvDistance(UvFromXy(*patch.xy), UvFromXy(verification.target.xy));
    if (const Xyz* primary = PanelPrimary(panel, patch.kind)) {
        patch.panelXy = ToChromaticity(*primary);
        if (patch.xy) patch.deltaUv = UvDistance(UvFromXy(*patch.xy), UvFromXy(*patch.panelXy));
    }
    return patch;
}

}  // namespace

Verification Verify(const Readings& readings, const Panel& panel, double kelvin, const VerifyLimits& limits) {
    Verification verification;
    verification.kelvin = kelvin;
    verification.target = EngineTargetWhite(kelvin);
    verification.white = MeanWhite(readings);
    verification.whiteDeltaUv = UvDistance(UvFromXy(ToChromaticity(verification.white)), UvFromXy(verification.target.xy));
    verification.judged = limits.uvTolerance.has_value();
    for (const Reading& reading : readings.patches) {
        PatchResult patch = Evaluate(reading, panel, verification, readings.whiteCdm2);
        Judge(patch, limits);
        if (patch.pass) ++(*patch.pass ? verification.passed : verification.failed);
        verification.patches.push_back(patch);
    }
    return verification;
}

}  // namespace kelvctl
