#include "tools/kelvctl/profile/icc_writer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/kelvctl/colour/colorimetry.h"

namespace kelvctl {

namespace {

// Appends big-endian numbers, as every ICC field is stored.
class BigEndianWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v >> 8));
        U8(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    void Signature(const char (&four)[5]) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(four[i]));
    }
    // s15Fixed16Number: round(v * 65536) as a signed 32-bit value.
    void S15Fixed16(double v) {
        const double scaled = std::floor(v * 65536.0 + 0.5);
        U32(static_cast<uint32_t>(static_cast<int32_t>(scaled)));
    }
    void Zeros(std::size_t count) { bytes_.append(count, '\0'); }
    void PadTo4() {
        while (bytes_.size() % 4 != 0) U8(0);
    }
    std::size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }
    void PatchU32(std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (24 - 8 * i));
    }

private:
    std::string bytes_;
};

std::string XyzTag(const Vec3& xyz) {
    BigEndianWriter w;
    w.Signature("XYZ ");
    w.Zeros(4);
    for (double v : xyz) w.S15Fixed16(v);
    return w.bytes();
}

// multiLocalizedUnicodeType with one en-US record; the text is ASCII here
// (non-ASCII bytes become '?'), stored as UTF-16BE.
std::string MlucTag(const std::string& text) {
    BigEndianWriter w;
    w.Signature("mluc");
    w.Zeros(4);
    w.U32(1);   // records
    w.U32(12);  // record size
    w.U16(0x656E);  // "en"
    w.U16(0x5553);  // "US"
    w.U32(static_cast<uint32_t>(text.size() * 2));
    w.U32(28);  // the string follows the single record
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        w.U16(u < 0x20 || u > 0x7E ? static_cast<uint16_t>('?') : u);
    }
    return w.bytes();
}

std::string Sf32Tag(const Mat3& m) {
    BigEndianWriter w;
    w.Signature("sf32");
    w.Zeros(4);
    for (const Vec3& row : m)
        for (double v : row) w.S15Fixed16(v);
    return w.bytes();
}

// parametricCurveType: the sRGB curve (function 3), or a plain power curve
// (function 0) when the panel names its gamma.
std::string TrcTag(const std::optional<double>& gamma) {
    BigEndianWriter w;
    w.Signature("para");
    w.Zeros(4);
    if (gamma) {
        w.U16(0);
        w.Zeros(2);
        w.S15Fixed16(*gamma);
    } else {
        w.U16(3);
        w.Zeros(2);
        w.S15Fixed16(2.4);
        w.S15Fixed16(1.0 / 1.055);
        w.S15Fixed16(0.055 / 1.055);
        w.S15Fixed16(1.0 / 12.92);
        w.S15Fixed16(0.04045);
    }
    return w.bytes();
}

struct Tag {
    const char* signature;
    std::string data;
};

void WriteHeader(BigEndianWriter& w, std::time_t created) {
    w.U32(0);  // size, patched at the end
    w.U32(0);  // preferred CMM: none
    w.U32(0x04300000);  // version 4.3.0.0
    w.Signature("mntr");
    w.Signature("RGB ");
    w.Signature("XYZ ");
    std::tm utc{};
    if (const std::tm* now = std::gmtime(&created)) utc = *now;  // kelvctl is single-threaded
    w.U16(static_cast<uint16_t>(utc.tm_year + 1900));
    w.U16(static_cast<uint16_t>(utc.tm_mon + 1));
    w.U16(static_cast<uint16_t>(utc.tm_mday));
    w.U16(static_cast<uint16_t>(utc.tm_hour));
    w.U16(static_cast<uint16_t>(utc.tm_min));
    w.U16(static_cast<uint16_t>(utc.tm_sec));
    w.Signature("acsp");
    w.U32(0);   // primary platform: none
    w.U32(0);   // flags
    w.U32(0);   // device manufacturer
    w.U32(0);   // device model
    w.Zeros(8);  // device attributes
    w.U32(0);   // rendering intent: perceptual
    // The PCS illuminant, D50, in the exact encoding ICC prescribes.
    w.U32(0x0000F6D6);
    w.U32(0x00010000);
    w.U32(0x0000D32D);
    w.U32(0);    // creator
    w.Zeros(16);  // profile ID: not computed
    w.Zeros(28);  // reserved
}

}  // namespace

std::string BuildDisplayProfile(const Panel& panel, std::time_t created) {
    const std::optional<Mat3> rgbToXyz = PanelMatrix(panel);
    if (!rgbToXyz)
        throw InputError("panel \"" + panel.name +
                         "\": its primaries do not span a gamut that contains its white, so no profile can describe it");
    const Chromaticity w = ToChromaticity(panel.white);
    const Vec3 white = XyzFromChromaticity(w);
    const std::optional<Mat3> chad = BradfordAdaptation(white, kD50);
    if (!chad) throw InputError("panel \"" + panel.name + "\": its white cannot be adapted to D50");
    // D50-relative, as v4 stores them. Adapting a saturated primary can push a
    // component a hair below zero; Windows' colour management rejects
    // negative colorants, so those are stored as zero.
    Mat3 colorants = Multiply(*chad, *rgbToXyz);
    for (Vec3& row : colorants)
        for (double& v : row) v = v < 0 ? 0.0 : v;

    // Absolute luminance of the white: the given value, else the white's Y
    // when the panel gives absolute XYZ, else the sRGB reference 80 cd/m2.
    double luminance = 80.0;
    if (panel.luminance) luminance = *panel.luminance;
    else if (panel.white.Y > 1.5 && panel.white.Y <= 10000) luminance = panel.white.Y;

    std::vector<Tag> tags;
    tags.push_back({"desc", MlucTag(panel.name)});
    tags.push_back({"cprt", MlucTag("No copyright, use freely")});
    tags.push_back({"wtpt", XyzTag(kD50)});
    tags.push_back({"chad", Sf32Tag(*chad)});
    const char* colorantSignatures[3] = {"rXYZ", "gXYZ", "bXYZ"};
    for (int c = 0; c < 3; ++c)
        tags.push_back({colorantSignatures[c], XyzTag({colorants[0][c], colorants[1][c], colorants[2][c]})});
    for (const char* trc : {"rTRC", "gTRC", "bTRC"}) tags.push_back({trc, TrcTag(panel.gamma)});
    tags.push_back({"lumi", XyzTag({0.0, luminance, 0.0})});

    BigEndianWriter out;
    WriteHeader(out, created);
    out.U32(static_cast<uint32_t>(tags.size()));
    const std::size_t tableAt = out.size();
    out.Zeros(12 * tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t at = out.size();
        for (char c : tags[i].data) out.U8(static_cast<uint8_t>(c));
        const std::size_t entry = tableAt + 12 * i;
        const char* sig = tags[i].signature;
        out.PatchU32(entry, (uint32_t(uint8_t(sig[0])) << 24) | (uint32_t(uint8_t(sig[1])) << 16) |
                                (uint32_t(uint8_t(sig[2])) << 8) | uint32_t(uint8_t(sig[3])));
        out.PatchU32(entry + 4, static_cast<uint32_t>(at));
        out.PatchU32(entry + 8, static_cast<uint32_t>(tags[i].data.size()));
        out.PadTo4();
    }
    out.PatchU32(0, static_cast<uint32_t>(out.size()));
    return out.bytes();
}

}  // namespace kelvctl
