// writeVcgt and writeMHC2Curves, loaded from the built library by path: the
// tags decoded here word by word, every other tag byte for byte, the
// composition with a profile's own vcgt, and the refusals. Natively the vcgt
// is also read back by Little CMS and Argyll's iccdump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "icc/profile_id.h"
#include "profile_fixture.h"
#include "siblings/ravoprofyle/ravoprofyle.h"
#include "support/host_module.h"
#include "support/scratch_install.h"
#include "support/shell_command.h"
#include "support/test_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
#include <lcms2.h>
#endif

namespace fs = std::filesystem;
using kelvapi::test::BinFolder;
using kelvapi::test::FreshFolder;
using kelvapi::test::ModuleFileName;
using kelvapi::test::NarrowPath;

namespace ravoprofyle::test {
namespace {

using kelvapi::test::IccdumpVcgt;
#if !defined(_WIN32)
using kelvapi::test::RunCommand;
#endif

struct CurveExports {
    kelvapi::test::HostModule module{BinFolder() / ModuleFileName("RavoProfyle")};
    RavoProfyleWriteVcgtFn writeVcgt = module.Get<RavoProfyleWriteVcgtFn>("writeVcgt");
    RavoProfyleWriteMhc2CurvesFn writeMhc2 = module.Get<RavoProfyleWriteMhc2CurvesFn>("writeMHC2Curves");
    RavoProfyleAddMhc2Fn addMhc2 = module.Get<RavoProfyleAddMhc2Fn>("addMHC2");
};

CurveExports& Library() {
    static CurveExports exports;
    return exports;
}

const fs::path kIccFolder = RAVOPROFYLE_TEST_ICC_DIR;

Bytes ReadBytes(const fs::path& p) {
    const std::string s = kelvapi::test::ReadFileBytes(p);
    return Bytes(s.begin(), s.end());
}
void WriteBytes(const fs::path& p, const Bytes& b) { kelvapi::test::WriteFileBytes(p, std::string(b.begin(), b.end())); }

uint16_t GetU16(const Bytes& b, std::size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }
void PutU16(Bytes* b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v >> 8));
    b->push_back(static_cast<uint8_t>(v));
}
void PutU32(Bytes* b, uint32_t v) {
    PutU16(b, static_cast<uint16_t>(v >> 16));
    PutU16(b, static_cast<uint16_t>(v));
}

// A temperature-like ramp: red full, green and blue pulled down, each a
// little curved so that no channel is a copy of another.
std::vector<uint16_t> SampleCurves(uint32_t entries) {
    std::vector<uint16_t> curves;
    const double ends[3] = {1.0, 0.87, 0.74};
    for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < entries; ++i) {
            const double x = double(i) / double(entries - 1);
            curves.push_back(static_cast<uint16_t>(std::lround(65535.0 * ends[c] * std::pow(x, 1.0 + 0.05 * c))));
        }
    return curves;
}

// A vcgt table tag, written here field by field.
Bytes VcgtTable(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values) {
    Bytes tag;
    PutU32(&tag, Sig("vcgt"));
    PutU32(&tag, 0);
    PutU32(&tag, 0);
    PutU16(&tag, channels);
    PutU16(&tag, entries);
    PutU16(&tag, entrySize);
    for (uint16_t v : values) {
        if (entrySize == 1) tag.push_back(static_cast<uint8_t>(v));
        else PutU16(&tag, v);
    }
    return tag;
}

// The vcgt formula form: gamma, minimum, maximum per channel.
Bytes VcgtFormula(const double (&gmm)[3][3]) {
    Bytes tag;
    PutU32(&tag, Sig("vcgt"));
    PutU32(&tag, 0);
    PutU32(&tag, 1);
    for (const auto& channel : gmm)
        for (double v : channel) PutU32(&tag, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
    return tag;
}

// The entries of a 3-channel 16-bit vcgt table, checked to be one.
std::vector<uint16_t> DecodeVcgtTable(const Bytes& tag) {
    EXPECT_GE(tag.size(), 18u);
    if (tag.size() < 18) return {};
    EXPECT_EQ(GetU32(tag, 0), Sig("vcgt"));
    EXPECT_EQ(GetU32(tag, 4), 0u) << "reserved";
    EXPECT_EQ(GetU32(tag, 8), 0u) << "gammaType table";
    EXPECT_EQ(GetU16(tag, 12), 3u) << "channels";
    EXPECT_EQ(GetU16(tag, 16), 2u) << "entry size";
    const uint16_t entries = GetU16(tag, 14);
    EXPECT_EQ(tag.size(), 18u + 6u * entries);
    std::vector<uint16_t> values;
    for (std::size_t at = 18; at + 1 < tag.size(); at += 2) values.push_back(GetU16(tag, at));
    return values;
}

struct Mhc2Decoded {
    uint32_t entries = 0;
    uint32_t minimum = 0, peak = 0;
    std::vector<uint32_t> matrix;
    std::vector<uint32_t> luts;  // 3 x entries raw s15Fixed16 words
};

Mhc2Decoded DecodeMhc2(const Bytes& tag) {
    Mhc2Decoded out;
    EXPECT_GE(tag.size(), 36u);
    if (tag.size() < 36) return out;
    EXPECT_EQ(GetU32(tag, 0), Sig("MHC2"));
    out.entries = GetU32(tag, 8);
    out.minimum = GetU32(tag, 12);
    out.peak = GetU32(tag, 16);
    const uint32_t matrixAt = GetU32(tag, 20);
    EXPECT_LE(matrixAt + 48u, tag.size());
    for (int i = 0; i < 12 && matrixAt + 48u <= tag.size(); ++i) out.matrix.push_back(GetU32(tag, matrixAt + 4 * i));
    for (int lut = 0; lut < 3; ++lut) {
        const uint32_t at = GetU32(tag, 24 + 4 * lut);
        EXPECT_LE(at + 8u + 4u * out.entries, tag.size()) << "LUT " << lut;
        if (at + 8u + 4u * out.entries > tag.size()) return out;
        EXPECT_EQ(GetU32(tag, at), Sig("sf32"));
        EXPECT_EQ(GetU32(tag, at + 4), 0u);
        for (uint32_t i = 0; i < out.entries; ++i) out.luts.push_back(GetU32(tag, at + 8 + 4 * i));
    }
    return out;
}

// Every tag of `before` except `changed` has the same bytes in `after`.
void ExpectOtherTagsUnchanged(const Bytes& before, const Bytes& after, uint32_t changed) {
    for (const TableEntry& entry : ReadTagTable(before)) {
        if (entry.signature == changed) continue;
        EXPECT_EQ(TagData(after, entry.signature), TagData(before, entry.signature)) << "tag " << std::hex << entry.signature;
    }
}

Bytes SmallProfile(uint8_t version, std::vector<FixtureTag> extra = {}) {
    std::vector<FixtureTag> tags = {{"desc", OpaqueTag("desc", 30)}, {"wtpt", XyzTag(0.9642, 1.0, 0.8249)},
                                    {"lumi", XyzTag(0, 250.0, 0)}};
    for (FixtureTag& tag : extra) tags.push_back(std::move(tag));
    return BuildProfile(version, tags);
}

class CurveEdits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Library().module.loaded());
        ASSERT_NE(Library().writeVcgt, nullptr);
        ASSERT_NE(Library().writeMhc2, nullptr);
        folder = FreshFolder("ravoprofyle_curves");
    }
    fs::path Place(const std::string& name, const Bytes& bytes) {
        const fs::path p = folder / name;
        WriteBytes(p, bytes);
        return p;
    }
    int32_t Vcgt(const fs::path& p, const std::vector<uint16_t>& c, uint32_t flags) {
        return Library().writeVcgt(NarrowPath(p).c_str(), c.data(), static_cast<uint32_t>(c.size() / 3), flags);
    }
    int32_t Mhc2(const fs::path& p, const std::vector<uint16_t>& c, uint32_t flags) {
        return Library().writeMhc2(NarrowPath(p).c_str(), c.data(), static_cast<uint32_t>(c.size() / 3), flags);
    }
    fs::path folder;
};

TEST_F(CurveEdits, VcgtTableHoldsTheCurvesAndLeavesEveryOtherTag) {
    const Bytes before = SmallProfile(2);
    const fs::path p = Place("plain.icc", before);
    const std::vector<uint16_t> curves = SampleCurves(256);
    ASSERT_EQ(Vcgt(p, curves, RAVOPROFYLE_CURVES_AFTER_CALIBRATION), RAVOPROFYLE_OK);  // no vcgt: nothing to compose
    const Bytes after = ReadBytes(p);
    EXPECT_EQ(DecodeVcgtTable(TagData(after, Sig("vcgt"))), curves);
    ExpectOtherTagsUnchanged(before, after, Sig("vcgt"));
    EXPECT_EQ(ReadTagTable(after).size(), ReadTagTable(before).size() + 1);
    EXPECT_EQ(after.size() % 4, 0u);
}

// Calibration c applied after the given curve t: c(t(x)), for the table
// (interpolated) and formula forms; the flag left out stores t itself.
TEST_F(CurveEdits, ExistingVcgtIsAppliedAfterTheCurves) {
    const std::vector<uint16_t> curves = SampleCurves(256);
    // Two entries per channel: half, identity, inverted.
    const Bytes table = VcgtTable(3, 2, 2, {0, 32768, 0, 65535, 65535, 0});
    auto tableCal = [](int c, double t) { return c == 0 ? t * 32768.0 / 65535.0 : c == 1 ? t : 1.0 - t; };
    const double gmm[3][3] = {{2.0, 0.0, 1.0}, {1.0, 0.1, 0.9}, {0.5, 0.0, 1.0}};
    auto formulaCal = [&](int c, double t) { return gmm[c][1] + (gmm[c][2] - gmm[c][1]) * std::pow(t, gmm[c][0]); };
    // An 8-bit single-channel table, the same for all three.
    std::vector<uint16_t> eight;
    for (int i = 0; i < 256; ++i) eight.push_back(static_cast<uint16_t>(255 - i));
    const Bytes oneChannel = VcgtTable(1, 256, 1, eight);
    auto oneCal = [](int, double t) { return 1.0 - t; };

    struct Row {
        const char* name;
        Bytes vcgt;
        std::function<double(int, double)> cal;
    };
    const Row rows[] = {{"table", table, tableCal}, {"formula", VcgtFormula(gmm), formulaCal}, {"one channel, 8-bit", oneChannel, oneCal}};
    for (const Row& row : rows) {
        for (bool mhc2 : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (mhc2 ? " (MHC2)" : " (vcgt)"));
            const Bytes before = SmallProfile(4, {{"vcgt", row.vcgt}});
            const fs::path p = Place("calibrated.icc", before);
            ASSERT_EQ(mhc2 ? Mhc2(p, curves, RAVOPROFYLE_CURVES_AFTER_CALIBRATION)
                           : Vcgt(p, curves, RAVOPROFYLE_CURVES_AFTER_CALIBRATION), RAVOPROFYLE_OK);
            const Bytes after = ReadBytes(p);
            const Mhc2Decoded m = mhc2 ? DecodeMhc2(TagData(after, Sig("MHC2"))) : Mhc2Decoded();
            const std::vector<uint16_t> stored = mhc2 ? std::vector<uint16_t>() : DecodeVcgtTable(TagData(after, Sig("vcgt")));
            if (mhc2) {
                EXPECT_EQ(TagData(after, Sig("vcgt")), row.vcgt) << "the MHC2 edit leaves the calibration";
                ASSERT_EQ(m.luts.size(), curves.size());
            } else {
                ASSERT_EQ(stored.size(), curves.size());
            }
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i) {
                    const double expected = row.cal(c, curves[c * 256 + i] / 65535.0);
                    const double got = mhc2 ? static_cast<int32_t>(m.luts[c * 256 + i]) / 65536.0 : stored[c * 256 + i] / 65535.0;
                    ASSERT_NEAR(got, expected, 1.0 / 65535.0) << "channel " << c << " entry " << i;
                }
        }
    }
    // Without the flag the curve itself replaces the calibration.
    const fs::path p = Place("temperature-only.icc", SmallProfile(4, {{"vcgt", table}}));
    ASSERT_EQ(Vcgt(p, curves, 0), RAVOPROFYLE_OK);
    EXPECT_EQ(DecodeVcgtTable(TagData(ReadBytes(p), Sig("vcgt"))), curves);
}

TEST_F(CurveEdits, Mhc2LutsKeepAnExistingMatrixAndLuminances) {
    const fs::path p = Place("mhc2.icc", SmallProfile(4));
    const MHC2Matrix matrix = {{{0.5f, 0.1f, -0.25f, 0.f}, {-0.5f, 1.f, 0.f, 0.f}, {0.f, 2.f, 0.75f, 0.f}}};
    ASSERT_EQ(Library().addMhc2(NarrowPath(p).c_str(), &matrix), RAVOPROFYLE_OK);
    const Bytes before = ReadBytes(p);
    const Mhc2Decoded old = DecodeMhc2(TagData(before, Sig("MHC2")));
    for (uint32_t entries : {2u, 256u, 4096u}) {
        SCOPED_TRACE(entries);
        WriteBytes(p, before);
        const std::vector<uint16_t> curves = SampleCurves(entries);
        ASSERT_EQ(Mhc2(p, curves, 0), RAVOPROFYLE_OK);
        const Bytes after = ReadBytes(p);
        const Mhc2Decoded m = DecodeMhc2(TagData(after, Sig("MHC2")));
        EXPECT_EQ(m.entries, entries);
        EXPECT_EQ(m.matrix, old.matrix);
        EXPECT_EQ(m.minimum, old.minimum);
        EXPECT_EQ(m.peak, old.peak);
        EXPECT_EQ(m.peak, 250u << 16) << "from lumi";
        ASSERT_EQ(m.luts.size(), curves.size());
        for (std::size_t i = 0; i < curves.size(); ++i)
            ASSERT_EQ(m.luts[i], static_cast<uint32_t>(std::lround(curves[i] / 65535.0 * 65536.0))) << i;
        ExpectOtherTagsUnchanged(before, after, Sig("MHC2"));
        EXPECT_EQ(CountTags(ReadTagTable(after), Sig("MHC2")), 1);
    }
}

TEST_F(CurveEdits, NewMhc2HasTheIdentityMatrix) {
    const Bytes before = SmallProfile(2);
    const fs::path p = Place("nomhc2.icc", before);
    ASSERT_EQ(Mhc2(p, SampleCurves(256), 0), RAVOPROFYLE_OK);
    const Bytes after = ReadBytes(p);
    const Mhc2Decoded m = DecodeMhc2(TagData(after, Sig("MHC2")));
    const std::vector<uint32_t> identity = {0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0};
    EXPECT_EQ(m.matrix, identity);
    EXPECT_EQ(m.peak, 250u << 16);
    EXPECT_EQ(m.minimum, 0u);
    ExpectOtherTagsUnchanged(before, after, Sig("MHC2"));
}

TEST_F(CurveEdits, ProfileIdIsRecomputedWhenThereWasOne) {
    for (bool withId : {false, true}) {
        SCOPED_TRACE(withId);
        Bytes before = SmallProfile(4);
        if (withId) {
            const kelvapi::icc::ProfileId id = kelvapi::icc::ComputeProfileId(before.data(), before.size());
            std::copy(id.begin(), id.end(), before.begin() + 84);
        }
        const fs::path p = Place("id.icc", before);
        ASSERT_EQ(Vcgt(p, SampleCurves(256), 0), RAVOPROFYLE_OK);
        ASSERT_EQ(Mhc2(p, SampleCurves(256), 0), RAVOPROFYLE_OK);
        const Bytes after = ReadBytes(p);
        const Bytes stored(after.begin() + 84, after.begin() + 100);
        if (!withId) {
            EXPECT_EQ(stored, Bytes(16, 0));
        } else {
            const kelvapi::icc::ProfileId id = kelvapi::icc::ComputeProfileId(after.data(), after.size());
            EXPECT_EQ(stored, Bytes(id.begin(), id.end()));
        }
    }
}

// Each refusal leaves the file byte for byte as it was.
TEST_F(CurveEdits, RefusalsLeaveTheFile) {
    const std::vector<uint16_t> curves = SampleCurves(256);
    Bytes shortMhc2;
    PutU32(&shortMhc2, Sig("MHC2"));
    PutU32(&shortMhc2, 0);
    PutU32(&shortMhc2, 2);
    Bytes badVcgt = VcgtTable(2, 256, 2, std::vector<uint16_t>(512, 0));  // two channels
    const Bytes fullVcgt = VcgtTable(3, 256, 2, curves);
    const Bytes truncatedVcgt(fullVcgt.begin(), fullVcgt.begin() + 100);
    struct Row {
        const char* name;
        Bytes profile;
        bool mhc2;
        uint32_t entries;
        uint32_t flags;
        int32_t expected;
    };
    const Row rows[] = {
        {"one entry", SmallProfile(4), false, 1, 0, RAVOPROFYLE_ERR_CURVE_SIZE},
        {"4097 entries", SmallProfile(4), true, 4097, 0, RAVOPROFYLE_ERR_CURVE_SIZE},
        {"unknown flag", SmallProfile(4), false, 256, 0x2, RAVOPROFYLE_ERR_INVALID_ARGUMENT},
        {"two-channel vcgt to compose with", SmallProfile(4, {{"vcgt", badVcgt}}), false, 256,
         RAVOPROFYLE_CURVES_AFTER_CALIBRATION, RAVOPROFYLE_ERR_TAG_UNREADABLE},
        {"truncated vcgt to compose with (MHC2)", SmallProfile(4, {{"vcgt", truncatedVcgt}}), true, 256,
         RAVOPROFYLE_CURVES_AFTER_CALIBRATION, RAVOPROFYLE_ERR_TAG_UNREADABLE},
        {"MHC2 too short for its matrix", SmallProfile(4, {{"MHC2", shortMhc2}}), true, 256, 0, RAVOPROFYLE_ERR_TAG_UNREADABLE},
        {"not a profile", Bytes(200, 0), false, 256, 0, RAVOPROFYLE_ERR_NOT_A_PROFILE},
    };
    std::vector<uint16_t> big = SampleCurves(4097);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path p = Place("refused.icc", row.profile);
        const uint16_t* data = row.entries > 256 ? big.data() : curves.data();
        const int32_t status = row.mhc2 ? Library().writeMhc2(NarrowPath(p).c_str(), data, row.entries, row.flags)
                                        : Library().writeVcgt(NarrowPath(p).c_str(), data, row.entries, row.flags);
        EXPECT_EQ(status, row.expected);
        EXPECT_EQ(ReadBytes(p), row.profile);
    }
    // The unreadable vcgt is no obstacle when it is not built on.
    const fs::path p = Place("replaced.icc", SmallProfile(4, {{"vcgt", badVcgt}}));
    EXPECT_EQ(Vcgt(p, curves, 0), RAVOPROFYLE_OK);
    EXPECT_EQ(Library().writeVcgt(nullptr, curves.data(), 256, 0), RAVOPROFYLE_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Library().writeMhc2(NarrowPath(p).c_str(), nullptr, 256, 0), RAVOPROFYLE_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Vcgt(folder / "missing.icc", curves, 0), RAVOPROFYLE_ERR_FILE_NOT_FOUND);
}

#if !defined(_WIN32)
// The shared rewrite: mode kept, a hard-linked profile edited in place
// (both names see the edit), no temporary file left.
TEST_F(CurveEdits, RewriteKeepsModeAndLinks) {
    const fs::path p = Place("linked.icc", SmallProfile(4));
    const fs::path other = folder / "other-name.icc";
    fs::create_hard_link(p, other);
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    ASSERT_EQ(Vcgt(p, SampleCurves(256), 0), RAVOPROFYLE_OK);
    struct stat st{};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(ReadBytes(other), ReadBytes(p));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

// Argyll and Little CMS read the same table; iccdump takes version 2
// profiles only, so it reads a packaged v2 display profile.
TEST_F(CurveEdits, IndependentReadersReadTheSameVcgt) {
    const fs::path source = kIccFolder / "sRGB.icc";
    if (!fs::exists(source)) GTEST_SKIP() << source << " missing: install icc-profiles-free";
    const fs::path p = folder / "sRGB.icc";
    fs::copy_file(source, p);
    const std::vector<uint16_t> curves = SampleCurves(256);
    ASSERT_EQ(Vcgt(p, curves, 0), RAVOPROFYLE_OK);
    std::string out;
    if (RunCommand("command -v iccdump", &out) == 0) {
        ASSERT_EQ(RunCommand("iccdump -v3 -t vcgt '" + p.string() + "'", &out), 0) << out;
        EXPECT_EQ(IccdumpVcgt(out), curves) << out.substr(0, 400);
    } else {
        ADD_FAILURE() << "iccdump (argyll) missing";
    }
#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
    cmsHPROFILE profile = cmsOpenProfileFromFile(p.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    const auto* tones = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    ASSERT_NE(tones, nullptr);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(tones[c]), 256u);
        const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(tones[c]);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], curves[c * 256 + i]) << "channel " << c << " entry " << i;
    }
    cmsCloseProfile(profile);
#endif
}
#endif

}  // namespace
}  // namespace ravoprofyle::test
