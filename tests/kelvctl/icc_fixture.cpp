#include "icc_fixture.h"

#include <cmath>

#include "tools/kelvctl/colour/colorimetry.h"

namespace kelvctl::test {

namespace {
void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Append32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
void AppendText(std::vector<uint8_t>& b, const std::string& four) {
    for (std::size_t i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(four[i]));
}
void AppendFixed(std::vector<uint8_t>& b, double v) {
    Append32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
}
std::vector<uint8_t> XyzTag(const std::array<double, 3>& v) {
    std::vector<uint8_t> t;
    AppendText(t, "XYZ ");
    Append32(t, 0);
    for (double c : v) AppendFixed(t, c);
    return t;
}
std::vector<uint8_t> TrcTag(const IccFixture& f) {
    std::vector<uint8_t> t;
    switch (f.trc) {
        case TrcKind::CurvGamma:
            AppendText(t, "curv");
            Append32(t, 0);
            Append32(t, 1);
            t.push_back(static_cast<uint8_t>(std::lround(f.gamma * 256) >> 8));
            t.push_back(static_cast<uint8_t>(std::lround(f.gamma * 256) & 0xFF));
            t.push_back(0);
            t.push_back(0);
            break;
        case TrcKind::ParaGamma:
            AppendText(t, "para");
            Append32(t, 0);
            Append32(t, 0);  // function type 0, reserved
            AppendFixed(t, f.gamma);
            break;
        case TrcKind::ParaSrgb:
            AppendText(t, "para");
            Append32(t, 0);
            Append32(t, 3u << 16);
            for (double p : {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}) AppendFixed(t, p);
            break;
        case TrcKind::CurvTable:
            AppendText(t, "curv");
            Append32(t, 0);
            Append32(t, 16);
            for (int i = 0; i < 16; ++i) {
                const auto v = static_cast<uint16_t>(std::lround(65535 * std::pow(i / 15.0, 2.2)));
                t.push_back(static_cast<uint8_t>(v >> 8));
                t.push_back(static_cast<uint8_t>(v & 0xFF));
            }
            break;
    }
    return t;
}
}  // namespace

std::vector<uint8_t> WriteIcc(const IccFixture& f) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tags;
    tags.push_back({"rXYZ", XyzTag(f.red)});
    if (!f.omitGreen) tags.push_back({"gXYZ", XyzTag(f.green)});
    tags.push_back({"bXYZ", XyzTag(f.blue)});
    tags.push_back({"wtpt", XyzTag(f.wtpt)});
    if (f.chad) {
        std::vector<uint8_t> t;
        AppendText(t, "sf32");
        Append32(t, 0);
        for (const auto& row : *f.chad)
            for (double v : row) AppendFixed(t, v);
        tags.push_back({"chad", t});
    }
    if (f.luminance) tags.push_back({"lumi", XyzTag({0, *f.luminance, 0})});
    const std::vector<uint8_t> trc = TrcTag(f);
    for (const char* name : {"rTRC", "gTRC", "bTRC"}) tags.push_back({name, trc});

    std::vector<uint8_t> b(128, 0);
    Append32(b, static_cast<uint32_t>(tags.size()));
    const std::size_t tableAt = b.size();
    b.resize(b.size() + 12 * tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        while (b.size() % 4) b.push_back(0);
        const std::size_t entry = tableAt + 12 * i;
        for (int c = 0; c < 4; ++c) b[entry + static_cast<std::size_t>(c)] = static_cast<uint8_t>(tags[i].first[static_cast<std::size_t>(c)]);
        Put32(b, entry + 4, static_cast<uint32_t>(b.size()));
        Put32(b, entry + 8, static_cast<uint32_t>(tags[i].second.size()));
        b.insert(b.end(), tags[i].second.begin(), tags[i].second.end());
    }
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    Put32(b, 8, f.chad ? 0x04300000u : 0x02100000u);
    for (int c = 0; c < 4; ++c) {
        b[12 + c] = static_cast<uint8_t>("mntr"[c]);
        b[16 + c] = static_cast<uint8_t>(f.colourSpace[static_cast<std::size_t>(c)]);
        b[20 + c] = static_cast<uint8_t>(f.pcs[static_cast<std::size_t>(c)]);
        b[36 + c] = static_cast<uint8_t>("acsp"[c]);
    }
    return b;
}

IccFixture PanelIcc(const double (&rgbw)[4][2], bool v4) {
    Panel panel;
    Xyz* slots[4] = {&panel.red, &panel.green, &panel.blue, &panel.white};
    for (int c = 0; c < 4; ++c) {
        const Vec3 v = XyzFromChromaticity({rgbw[c][0], rgbw[c][1]});
        *slots[c] = {v[0], v[1], v[2]};
    }
    const Mat3 npm = *PanelMatrix(panel);
    const Vec3 white = {rgbw[3][0] / rgbw[3][1], 1.0, (1 - rgbw[3][0] - rgbw[3][1]) / rgbw[3][1]};
    const Mat3 toD50 = *BradfordAdaptation(white, kD50);
    IccFixture f;
    std::array<double, 3>* colorants[3] = {&f.red, &f.green, &f.blue};
    for (int c = 0; c < 3; ++c) {
        const Vec3 adapted = Multiply(toD50, Vec3{npm[0][c], npm[1][c], npm[2][c]});
        *colorants[c] = {adapted[0], adapted[1], adapted[2]};
    }
    if (v4) {
        f.wtpt = {kD50[0], kD50[1], kD50[2]};
        std::array<std::array<double, 3>, 3> chad{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) chad[r][c] = toD50[r][c];
        f.chad = chad;
    } else {
        f.wtpt = {white[0], white[1], white[2]};
    }
    return f;
}

}  // namespace kelvctl::test
