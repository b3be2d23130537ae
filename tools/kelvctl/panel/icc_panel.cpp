#include "tools/kelvctl/panel/icc_panel.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagEntrySize = 12;
constexpr std::size_t kSizeField = 0, kColourSpaceField = 16, kPcsField = 20, kSignatureField = 36;
constexpr uint32_t kMaxTags = 1000;
// The largest negative component taken for rounding noise of a saturated
// primary and stored as 0.
constexpr double kNegativeNoise = 1e-3;

uint32_t Be32(const std::vector<uint8_t>& b, std::size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}
uint16_t Be16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }
double S15Fixed16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<int32_t>(Be32(b, at)) / 65536.0;
}
std::string Signature(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

class Profile {
public:
    Profile(const std::vector<uint8_t>& bytes, const std::string& source) : b_(bytes), source_(source) {
        if (b_.size() < kHeaderSize + 4) Fail("the file is shorter than an ICC header and tag count");
        if (Signature(b_, kSignatureField) != "acsp") Fail("bytes 36-39 are not 'acsp' (not an ICC profile)");
        const uint32_t declared = Be32(b_, kSizeField);
        if (declared > b_.size() || declared < kHeaderSize + 4)
            Fail("the header's size field says " + std::to_string(declared) + " bytes, the file holds " +
                 std::to_string(b_.size()));
        size_ = declared;
        if (Signature(b_, kColourSpaceField) != "RGB ") Fail("the colour space is not RGB (a display profile is)");
        if (Signature(b_, kPcsField) != "XYZ ") Fail("the connection space is not XYZ (no colorant matrix)");
        const uint32_t count = Be32(b_, kHeaderSize);
        if (count > kMaxTags || kHeaderSize + 4 + std::size_t(count) * kTagEntrySize > size_)
            Fail("the tag table (" + std::to_string(count) + " tags) runs past the end of the profile");
        count_ = count;
    }

    // The tag's data, or an empty optional when the profile has no such tag.
    std::optional<std::pair<std::size_t, std::size_t>> Find(const char* signature) const {
        for (uint32_t i = 0; i < count_; ++i) {
            const std::size_t entry = kHeaderSize + 4 + std::size_t(i) * kTagEntrySize;
            if (std::memcmp(&b_[entry], signature, 4) != 0) continue;
            const std::size_t offset = Be32(b_, entry + 4), length = Be32(b_, entry + 8);
            if (offset > size_ || length > size_ - offset || length < 8)
                Fail(std::string("tag ") + signature + " lies outside the profile or is too short");
            return std::make_pair(offset, length);
        }
        return std::nullopt;
    }

    Vec3 Xyz(const char* signature, bool required = true) const {
        const auto tag = Find(signature);
        if (!tag) {
            if (required) Fail(std::string("no ") + signature + " tag (a matrix display profile has rXYZ, gXYZ, bXYZ and wtpt)");
            return {};
        }
        if (tag->second < 20 || Signature(b_, tag->first) != "XYZ ")
            Fail(std::string("tag ") + signature + " is not of type XYZ with one value");
        const Vec3 value = {S15Fixed16(b_, tag->first + 8), S15Fixed16(b_, tag->first + 12), S15Fixed16(b_, tag->first + 16)};
        for (double v : value)
            if (!std::isfinite(v)) Fail(std::string("tag ") + signature + " holds a number that is not finite");
        return value;
    }

    std::optional<Mat3> Chad() const {
        const auto tag = Find("chad");
        if (!tag) return std::nullopt;
        if (tag->second < 8 + 36 || Signature(b_, tag->first) != "sf32") Fail("tag chad is not an sf32 array of 9 numbers");
        Mat3 m{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = S15Fixed16(b_, tag->first + 8 + std::size_t(4 * (3 * r + c)));
        return m;
    }

    // The exponent of a TRC that is a pure power curve; empty for any other
    // curve (a table, or a parametric curve with a linear segment).
    std::optional<double> PowerCurve(const char* signature) const {
        const auto tag = Find(signature);
        if (!tag) Fail(std::string("no ") + signature + " tag");
        const std::size_t at = tag->first;
        const std::string type = Signature(b_, at);
        if (type == "curv") {
            if (tag->second < 12) Fail(std::string("tag ") + signature + " is too short for its curve");
            const uint32_t entries = Be32(b_, at + 8);
            if (entries == 0) return 1.0;
            if (entries == 1 && tag->second >= 14) return Be16(b_, at + 12) / 256.0;
            return std::nullopt;
        }
        if (type == "para") {
            if (tag->second < 16) Fail(std::string("tag ") + signature + " is too short for its curve");
            if (Be16(b_, at + 8) == 0) return S15Fixed16(b_, at + 12);
            return std::nullopt;
        }
        Fail(std::string("tag ") + signature + " is neither a curv nor a para curve");
    }

    [[noreturn]] void Fail(const std::string& what) const { throw InputError(source_ + ": not a usable display profile: " + what); }

private:
    const std::vector<uint8_t>& b_;
    std::string source_;
    std::size_t size_ = 0;
    uint32_t count_ = 0;
};

bool NearD50(const Vec3& white) {
    return std::fabs(white[0] / white[1] - kD50[0]) < 2e-3 && std::fabs(white[2] / white[1] - kD50[2]) < 2e-3;
}

Xyz ToPanelXyz(const Profile& profile, const Vec3& v, const char* tag) {
    Xyz xyz{v[0], v[1], v[2]};
    for (double* c : {&xyz.X, &xyz.Y, &xyz.Z}) {
        if (*c < -kNegativeNoise) profile.Fail(std::string("the panel's ") + tag + " comes out with a negative component");
        if (*c < 0) *c = 0;
    }
    if (!(xyz.Y > 0)) profile.Fail(std::string("the panel's ") + tag + " has no luminance");
    return xyz;
}

}  // namespace

IccPanel PanelFromIcc(const std::vector<uint8_t>& bytes, const std::string& source) {
    const Profile profile(bytes, source);
    const Vec3 colorants[3] = {profile.Xyz("rXYZ"), profile.Xyz("gXYZ"), profile.Xyz("bXYZ")};
    const Vec3 wtpt = profile.Xyz("wtpt");
    if (!(wtpt[1] > 0)) profile.Fail("the wtpt tag has no luminance");

    // The media white of a v4 profile is D50 and chad says how it was
    // reached; a v2 profile without chad keeps the panel's own white in wtpt
    // and was adapted by Bradford.
    IccPanel result;
    const std::optional<Mat3> chad = profile.Chad();
    Mat3 toPanel{};
    Vec3 white = wtpt;
    if (chad) {
        const std::optional<Mat3> inverse = Inverse(*chad);
        if (!inverse) profile.Fail("the chad matrix cannot be inverted");
        toPanel = *inverse;
        if (NearD50(wtpt)) white = Multiply(toPanel, wtpt);
        result.chadUsed = true;
    } else {
        const Vec3 source = {wtpt[0] / wtpt[1], 1.0, wtpt[2] / wtpt[1]};
        const std::optional<Mat3> bradford = BradfordAdaptation(kD50, source);
        if (!bradford) profile.Fail("no Bradford adaptation to the profile's white");
        toPanel = *bradford;
    }
    const double scale = white[1];
    if (!(scale > 0)) profile.Fail("the panel's white has no luminance");

    Panel& panel = result.panel;
    panel.name = NameFromFileName(source);
    const char* names[3] = {"red", "green", "blue"};
    Xyz* slots[3] = {&panel.red, &panel.green, &panel.blue};
    for (int c = 0; c < 3; ++c) {
        Vec3 v = Multiply(toPanel, colorants[c]);
        for (double& x : v) x /= scale;
        *slots[c] = ToPanelXyz(profile, v, names[c]);
    }
    panel.white = ToPanelXyz(profile, {white[0] / scale, 1.0, white[2] / scale}, "white");

    const Vec3 lumi = profile.Xyz("lumi", false);
    if (lumi[1] > 0 && lumi[1] <= 10000) panel.luminance = lumi[1];

    const std::optional<double> curves[3] = {profile.PowerCurve("rTRC"), profile.PowerCurve("gTRC"), profile.PowerCurve("bTRC")};
    if (curves[0] && curves[1] && curves[2] && std::fabs(*curves[0] - *curves[1]) < 1e-3 &&
        std::fabs(*curves[0] - *curves[2]) < 1e-3 && *curves[0] >= 1.0 && *curves[0] <= 4.0)
        panel.gamma = *curves[0];
    return result;
}

}  // namespace kelvctl
