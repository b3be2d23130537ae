// The three exports, loaded from the built library by path as the caller
// loads it, on copies of real profiles from Debian's icc-profiles-free and
// colord-data and on damaged files. Natively the results are also checked
// with independent readers: Little CMS, exiftool, iccdump and md5sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "profile_fixture.h"
#include "siblings/ravoprofyle/status.h"
#include "support/host_module.h"
#include "support/file_flags.h"
#include "support/scratch_install.h"
#include "support/shell_command.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
#include <lcms2.h>
#endif

namespace fs = std::filesystem;
using kelvapi::test::BinFolder;
using kelvapi::test::FreshFolder;
using kelvapi::test::HostModule;
#if !defined(_WIN32)
using kelvapi::test::InodeFlag;
#endif
using kelvapi::test::ReadOnlyFile;
using kelvapi::test::ModuleFileName;
using kelvapi::test::NarrowPath;

namespace ravoprofyle::test {
namespace {

#if !defined(_WIN32)
using kelvapi::test::RunCommand;
#endif

// Drives the three exports through the same C pointers a caller gets and hands back their raw
// int32_t status, so a test can compare it with the codes of status.h. The real-profile and
// failure-row fixtures below derive from it. A typical test writes a profile into a fresh scratch
// folder, calls an edit, then reads the file back with the test's own parser and lists the folder
// to see that no helper file stayed behind.
class ProfyleTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test calls through a null
    // export pointer.
    void SetUp() override {
        Exports& lib = Library();
        ASSERT_TRUE(lib.module.loaded()) << "cannot load " << (BinFolder() / ModuleFileName("RavoProfyle"));
        ASSERT_NE(lib.preOpen, nullptr);
        ASSERT_NE(lib.changeDescription, nullptr);
        ASSERT_NE(lib.addMhc2, nullptr);
    }
    // The string made by NarrowPath is a temporary that lives until the end of the full
    // expression, so the pointer stays valid for the whole call. Describe and AddMhc2 rely on the
    // same.
    int32_t PreOpen(const fs::path& p) { return Library().preOpen(NarrowPath(p).c_str()); }
    int32_t Describe(const fs::path& p, const char* text) {
        return Library().changeDescription(NarrowPath(p).c_str(), text);
    }
    // Takes the matrix by const reference so that a temporary such as MHC2Matrix{} can be passed;
    // it outlives the call that receives its address. A null matrix can't be expressed here and is
    // tested through the raw export.
    int32_t AddMhc2(const fs::path& p, const MHC2Matrix& m) { return Library().addMhc2(NarrowPath(p).c_str(), &m); }
};

// ---- Helpers -------------------------------------------------------------

const fs::path kIccFolder = RAVOPROFYLE_TEST_ICC_DIR;

// Copies the characters into the byte vector, so that two files compare with == and the header can
// be indexed by offset.
Bytes ReadBytes(const fs::path& p) {
    const std::string s = kelvapi::test::ReadFileBytes(p);
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const fs::path& p, const Bytes& b) {
    kelvapi::test::WriteFileBytes(p, std::string(b.begin(), b.end()));
}

// Lists bare names, not paths, and doesn't descend into subfolders. directory_iterator gives no
// defined order, hence the sort before callers compare with an expected list.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Exactly representable values and their s15Fixed16 words (0.1f -> 0x199A).
const MHC2Matrix kMatrix = {{{0.5f, 0.1f, -0.25f, 0.f}, {-0.5f, 1.f, 0.f, 0.f}, {0.f, 2.f, 0.75f, 0.f}}};
// Row by row, value times 65536, negatives in two's complement: 0.5 is 0x8000, -0.25 is -16384 or
// 0xFFFFC000, 2 is 0x20000. 0.1 gives 6553.6 and must round to 6554 (0x199A); cutting it off would
// give 0x1999. The matrix isn't symmetric, so swapped rows and columns would show.
const uint32_t kMatrixWords[12] = {0x8000, 0x199A, 0xFFFFC000, 0, 0xFFFF8000, 0x10000, 0, 0, 0, 0x20000, 0xC000, 0};

// The MHC2 tag as the layout prescribes it, written out here word by word.
Bytes ExpectedMhc2(uint32_t minimumWord, uint32_t peakWord) {
    Bytes out;
    std::size_t at = 0;
    // The buffer starts empty and is written strictly front to back, so this relies on SetU32
    // extending it. The offsets put into the tag are valid only while the order of the put calls
    // stays as it is.
    auto put = [&](uint32_t w) { SetU32(&out, at, w); at += 4; };
    // The third word, 2, is the number of entries in each LUT and must agree with the two values
    // written per LUT at the end.
    put(Sig("MHC2")); put(0); put(2); put(minimumWord); put(peakWord);
    // Offsets from the start of the tag: nine words of header make 36, where the matrix starts;
    // its twelve words take 48 bytes, so the first LUT is at 84. A LUT is four words, 16 bytes,
    // which puts the others at 100 and 116 and the end at 132.
    put(36); put(84); put(84 + 16); put(84 + 32);
    for (uint32_t w : kMatrixWords) put(w);
    // Signature, a reserved word, then the entries 0 and 1.0 (0x10000): two points that describe
    // the identity curve.
    for (int lut = 0; lut < 3; ++lut) { put(Sig("sf32")); put(0); put(0); put(0x10000); }
    return out;
}

// Compares the extension in lower case because packaged names come in both forms, such as
// LCMSLABI.ICM. The lambda takes unsigned char since tolower is undefined for negative values.
bool IsProfileFile(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".icc" || ext == ".icm";
}

// The description as a reader of the tag sees it: the ASCII part of a
// textDescriptionType, or the first record of an mluc, as UTF-16 units.
std::u16string DescriptionUnits(const Bytes& desc, std::string* ascii) {
    // Stays empty, with *ascii untouched, when the tag is neither of the two types or too short,
    // so a comparison with the expected text then fails.
    std::u16string units;
    if (desc.size() >= 12 && GetU32(desc, 0) == Sig("desc")) {
        // The count includes the terminating zero, hence the n - 1 when the text is copied. For
        // "Ravo_X" n is 7: the text fills bytes 12 to 17, its zero is at 18.
        const uint32_t n = GetU32(desc, 8);
        *ascii = std::string(desc.begin() + 12, desc.begin() + 12 + n - 1);
        // Skips the text and the 4-byte Unicode language code to reach the Unicode count. With n =
        // 7 the count is at 23 and the first UTF-16 unit at 27; nothing aligns these fields.
        const std::size_t u = 12 + n + 4;
        const uint32_t m = GetU32(desc, u);
        // This count includes a terminator too. Writing i + 1 < m instead of i < m - 1 keeps a
        // count of 0 from wrapping to a huge unsigned bound.
        for (uint32_t i = 0; i + 1 < m; ++i)
            units.push_back(static_cast<char16_t>((desc[u + 4 + 2 * i] << 8) | desc[u + 5 + 2 * i]));
    } else if (desc.size() >= 28 && GetU32(desc, 0) == Sig("mluc")) {
        // The first record starts at byte 16 with language and country, so its length is at 20 and
        // its offset at 24. The length is in bytes, hence the division by 2, the offset counts
        // from the start of the tag, and there is no terminator to leave out.
        const uint32_t length = GetU32(desc, 20);
        const uint32_t offset = GetU32(desc, 24);
        for (uint32_t i = 0; i < length / 2; ++i)
            units.push_back(static_cast<char16_t>((desc[offset + 2 * i] << 8) | desc[offset + 1 + 2 * i]));
        // An mluc has no ASCII part; clearing it keeps text of an earlier call from passing as
        // this tag's.
        ascii->clear();
    }
    return units;
}

#if !defined(_WIN32)
// "command -v" returns 0 when the shell can find the tool. Checks with optional readers are left
// out where it can't, rather than failing.
bool HaveTool(const char* name) {
    std::string ignored;
    return RunCommand(std::string("command -v ") + name, &ignored) == 0;
}

// MD5 of the profile with flags, rendering intent and ID zeroed, by md5sum.
std::string IndependentProfileId(const Bytes& profile, const fs::path& scratch) {
    // Works on a copy. The ID is itself part of the bytes being hashed, so it has to be zeroed
    // before the sum can be repeated; the ranges are bytes 44-47, 64-67 and 84-99 of the header.
    Bytes zeroed = profile;
    std::fill(zeroed.begin() + 44, zeroed.begin() + 48, 0);
    std::fill(zeroed.begin() + 64, zeroed.begin() + 68, 0);
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    const fs::path file = scratch / "zeroed.bin";
    // Puts a file into the folder under test for the duration of the command, so a caller has to
    // list that folder before or after this call, not during it.
    WriteBytes(file, zeroed);
    std::string out;
    RunCommand("md5sum '" + file.string() + "'", &out);
    fs::remove(file);
    // md5sum prints 32 hex digits, then the file name. The command's status isn't looked at:
    // output without those digits simply won't match the stored ID.
    return out.substr(0, 32);
}

// High nibble first and in lower case, the form md5sum prints, so that the two strings compare
// directly: 0x4B becomes "4b".
std::string Hex(const uint8_t* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 15]);
    }
    return s;
}
#endif

#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
// Owns a Little CMS handle for one scope. The handle is null when the file can't be opened, so
// assert it before calling the methods. Don't copy an instance: both destructors would close the
// same handle.
struct LcmsProfile {
    explicit LcmsProfile(const fs::path& p) : handle(cmsOpenProfileFromFile(p.string().c_str(), "r")) {}
    ~LcmsProfile() {
        if (handle != nullptr) cmsCloseProfile(handle);
    }
    Bytes Raw(cmsTagSignature sig) const {
        // The first call, without a buffer, asks for the size alone. An absent tag gives 0 and so
        // an empty result, which the real-profile test uses to show that a profile that isn't RGB
        // got no MHC2 tag.
        const cmsInt32Number size = cmsReadRawTag(handle, sig, nullptr, 0);
        if (size <= 0) return Bytes();
        Bytes out(static_cast<std::size_t>(size));
        cmsReadRawTag(handle, sig, out.data(), static_cast<cmsUInt32Number>(size));
        return out;
    }
    std::vector<cmsTagSignature> Tags() const {
        std::vector<cmsTagSignature> tags;
        for (cmsInt32Number i = 0; i < cmsGetTagCount(handle); ++i) tags.push_back(cmsGetTagSignature(handle, i));
        return tags;
    }
    std::string Description() const {
        // Zeroed beforehand, so if Little CMS writes nothing the result is an empty string and not
        // stray stack bytes.
        char buffer[1024] = {};
        cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", buffer, sizeof(buffer));
        return buffer;
    }
    cmsHPROFILE handle;
};
#endif

// ---- PreOpenICM over every packaged profile -----------------------------

TEST_F(ProfyleTest, PreOpenAcceptsEveryPackagedProfile) {
    if (!fs::is_directory(kIccFolder)) GTEST_SKIP() << kIccFolder << " missing: install icc-profiles-free and colord-data";
    // Counted so that the test can't pass by finding nothing: with an empty or partly installed
    // folder the loop alone would report no failure.
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kIccFolder)) {
        if (!entry.is_regular_file() || !IsProfileFile(entry.path())) continue;
        // Taken before the call, because PreOpenICM must accept a profile without writing to it.
        const Bytes before = ReadBytes(entry.path());
        EXPECT_EQ(PreOpen(entry.path()), 0) << entry.path();
        EXPECT_EQ(ReadBytes(entry.path()), before) << "PreOpenICM changed " << entry.path();
        ++checked;
    }
    EXPECT_GE(checked, 38) << "fewer profiles than icc-profiles-free and colord-data ship";
}

// ---- Both edits on copies of real profiles ------------------------------

struct RealProfile {
    const char* file;  // under /usr/share/color/icc
    const char* why;
};

const RealProfile kRealProfiles[] = {
    {"sRGB.icc", "v2.3 display, desc, length not a multiple of 4"},
    {"LCMSLABI.ICM", "v2.1, unaligned cprt/wtpt, three shared A2B/B2A/pre blocks, stale non-zero ID"},
    {"LCMSXYZI.ICM", "v2.1, unaligned, shared blocks, zero ID"},
    {"LStar-RGB.icc", "v2.1, desc without ScriptCode part, shared TRC, bkpt"},
    {"ITULab.icc", "v2.3 colour space class, 431 KB"},
    {"CineLogCurve.icc", "v2.3 abstract class"},
    {"Gray.icc", "v2.3 grey display, bkpt, slack after the last tag"},
    {"compatibleWithAdobeRGB1998.icc", "v2.2 display"},
    {"colord/sRGB.icc", "v4.4, mluc, valid MD5 ID, shared TRC"},
    {"colord/AdobeRGB1998.icc", "v4.4, mluc in many languages"},
    {"colord/Bluish.icc", "v4.4 with vcgt"},
    {"colord/x11-colors.icc", "v4.4 named colour class, 32-record mluc"},
    {"colord/Crayons.icc", "v4.4 named colour class"},
};

// gtest finds this overload through the argument's namespace. Without it, a failing parameter
// would be shown as the raw bytes of two pointers.
void PrintTo(const RealProfile& profile, std::ostream* os) { *os << profile.file << " (" << profile.why << ")"; }

// Adds the parameter to the common fixture, so the check of library and exports runs before each
// profile's test as well.
class RealProfileEdit : public ProfyleTest, public ::testing::WithParamInterface<RealProfile> {};

// Groups of tag signatures that share one data block.
std::vector<std::vector<uint32_t>> SharedGroups(const std::vector<TableEntry>& table) {
    std::vector<std::vector<uint32_t>> groups;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::vector<uint32_t> group;
        for (std::size_t j = 0; j < table.size(); ++j)
            if (table[j].offset == table[i].offset && table[j].size == table[i].size) group.push_back(table[j].signature);
        // Reports a group once, from its first member. If rTRC, gTRC and bTRC share a block, the
        // pass for rTRC yields all three, while those for gTRC and bTRC find rTRC at the front and
        // add nothing. Groups follow table order, so comparing two results also compares that
        // order.
        if (group.size() > 1 && group.front() == table[i].signature) groups.push_back(group);
    }
    return groups;
}

// Makes two description edits and two matrix edits on one copy, then checks the final bytes with
// the test's own parser and with outside readers. The untouched source supplies the expected
// values, so nothing depends on the library's own idea of the profile.
TEST_P(RealProfileEdit, DescriptionAndMhc2ReadBackByIndependentReaders) {
    const fs::path source = kIccFolder / GetParam().file;
    if (!fs::exists(source)) GTEST_SKIP() << source << " missing";
    const fs::path folder = FreshFolder("ravoprofyle_real");
    const fs::path copy = folder / source.filename();
    fs::copy_file(source, copy);
    const Bytes original = ReadBytes(copy);
    // Byte 8 of the header is the major version. It decides which type the new description must
    // have: mluc from version 4 on, textDescriptionType before.
    const bool v4 = original[8] >= 4;
    // An MHC2 matrix converts RGB: a Lab, XYZ or Gray profile gets none and
    // is left as the description edit made it.
    const bool rgb = GetU32(original, 16) == Sig("RGB ");
    // The same status is expected from both AddMhc2 calls. For Lab, XYZ and Gray the refusal is
    // the correct result, and the test goes on to check the file.
    const int32_t mhc2Status = rgb ? kOk : kErrNotRgb;
    const std::string text = std::string("Ravo_Panel_8086_Test_") + (v4 ? "DCIP3" : "sRGB");

    ASSERT_EQ(PreOpen(copy), 0);
    // The second call has to find and replace the tag written by the first; adding another would
    // make the count of desc tags 2 further down.
    ASSERT_EQ(Describe(copy, "first, replaced by the second call"), 0);
    ASSERT_EQ(Describe(copy, text.c_str()), 0);
    // Snapshot between the two kinds of edit, the reference for showing that a refused matrix edit
    // wrote nothing.
    const Bytes described = ReadBytes(copy);
    ASSERT_EQ(AddMhc2(copy, MHC2Matrix{}), mhc2Status);
    ASSERT_EQ(AddMhc2(copy, kMatrix), mhc2Status);  // replaces the first one's matrix
    ASSERT_EQ(PreOpen(copy), 0);
    if (!rgb) {
        EXPECT_EQ(ReadBytes(copy), described) << "a refused MHC2 edit changed the file";
    }

    const Bytes edited = ReadBytes(copy);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{copy.filename().string()}) << "temporary file left";

    // Structure, read with the test's own table reader.
    EXPECT_EQ(GetU32(edited, 0), edited.size()) << "size field";
    EXPECT_EQ(edited.size() % 4, 0u);
    // Two parts of the 128-byte header may differ: the size in bytes 0-3, checked above, and the
    // ID in bytes 84-99, checked below. The two comparisons here cover the rest.
    EXPECT_TRUE(std::equal(edited.begin() + 4, edited.begin() + 84, original.begin() + 4)) << "header bytes 4-83";
    EXPECT_TRUE(std::equal(edited.begin() + 100, edited.begin() + 128, original.begin() + 100)) << "header 100-127";
    const auto before = ReadTagTable(original);
    const auto after = ReadTagTable(edited);
    // The 128-byte header and the 4-byte tag count make 132, followed by 12 bytes per entry; ten
    // tags end at 252. The sum is 64-bit, like the one for the end of a tag, so a huge offset plus
    // size can't wrap and look in range.
    const uint64_t tableEnd = 132 + 12 * uint64_t{after.size()};
    for (const TableEntry& e : after) {
        EXPECT_EQ(e.offset % 4, 0u) << "unaligned tag";
        EXPECT_GE(e.offset, tableEnd);
        EXPECT_LE(uint64_t{e.offset} + e.size, edited.size());
    }
    EXPECT_EQ(CountTags(after, Sig("desc")), 1);
    EXPECT_EQ(CountTags(after, Sig("MHC2")), rgb ? 1 : 0);
    // The table grows by one entry at most, and only when an RGB profile had no MHC2 tag. This
    // assumes that the source already has a desc tag; a listed profile without one would end up
    // one entry higher.
    EXPECT_EQ(after.size(), before.size() + (rgb && CountTags(before, Sig("MHC2")) == 0 ? 1 : 0));
    for (const TableEntry& e : before) {
        // These two are the tags the edits may rewrite. All others must have the same bytes,
        // though their offsets may move.
        if (e.signature == Sig("desc") || e.signature == Sig("MHC2")) continue;
        EXPECT_EQ(TagData(edited, e.signature), TagData(original, e.signature)) << "tag changed";
    }
    EXPECT_EQ(SharedGroups(after), SharedGroups(before)) << "shared data blocks no longer shared";
    // No lumi in these profiles and a zero black point at most: 0 and 80 cd/m2.
    if (rgb) {
        // The peak of 80 as s15Fixed16 is 80 << 16, or 0x500000. The whole tag is compared, so its
        // offsets and LUTs are covered along with the matrix.
        EXPECT_EQ(TagData(edited, Sig("MHC2")), ExpectedMhc2(0, 80 << 16));
    }

    std::string ascii;
    const std::u16string units = DescriptionUnits(TagData(edited, Sig("desc")), &ascii);
    // The text is plain ASCII, so widening it char by char gives the right UTF-16 units.
    EXPECT_EQ(units, std::u16string(text.begin(), text.end()));
    EXPECT_EQ(GetU32(TagData(edited, Sig("desc")), 0), v4 ? Sig("mluc") : Sig("desc"));
    if (!v4) {
        EXPECT_EQ(ascii, text);
    }

    // Decides between two rules: an ID of all zeros has to stay zero, while any other must match
    // the edited content. The expected sum comes from the edited file, so a profile whose ID was
    // already stale must come out with a correct one.
    const bool hadId = std::any_of(original.begin() + 84, original.begin() + 100, [](uint8_t b) { return b != 0; });
    if (!hadId) {
        EXPECT_TRUE(std::all_of(edited.begin() + 84, edited.begin() + 100, [](uint8_t b) { return b == 0; }));
    }

#if !defined(_WIN32)
    if (hadId) {
        EXPECT_EQ(Hex(edited.data() + 84, 16), IndependentProfileId(edited, folder)) << "profile ID";
    }
#endif

#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
    {
        LcmsProfile lcmsOriginal(source);
        LcmsProfile lcmsEdited(copy);
        ASSERT_NE(lcmsEdited.handle, nullptr) << "Little CMS cannot open the edited profile";
        EXPECT_EQ(lcmsEdited.Description(), text);
        for (cmsTagSignature sig : lcmsOriginal.Tags()) {
            // The description was replaced on purpose and is compared as text just above; the
            // other tags must be the same raw bytes for Little CMS too.
            if (sig == static_cast<cmsTagSignature>(Sig("desc"))) continue;
            EXPECT_EQ(lcmsEdited.Raw(sig), lcmsOriginal.Raw(sig)) << "raw tag " << std::hex << sig;
        }
        EXPECT_EQ(lcmsEdited.Raw(static_cast<cmsTagSignature>(Sig("MHC2"))), rgb ? ExpectedMhc2(0, 80 << 16) : Bytes());
    }
#endif
#if !defined(_WIN32)
    if (HaveTool("exiftool")) {
        std::string out;
        EXPECT_EQ(RunCommand("exiftool -a -u -G1 -s '" + copy.string() + "'", &out), 0) << out;
        // exiftool reports its own warnings and errors as tags of the group ExifTool. These
        // searches, and the one for the description, depend on the exact column spacing of its -s
        // output.
        EXPECT_EQ(out.find("[ExifTool]      Warning"), std::string::npos) << out;
        EXPECT_EQ(out.find("[ExifTool]      Error"), std::string::npos) << out;
        EXPECT_NE(out.find("ProfileDescription              : " + text + "\n"), std::string::npos) << out;
    }
    if (!v4 && HaveTool("iccdump")) {
        std::string out;
        EXPECT_EQ(RunCommand("iccdump -v3 '" + copy.string() + "'", &out), 0) << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Packaged, RealProfileEdit, ::testing::ValuesIn(kRealProfiles),
                         [](const ::testing::TestParamInfo<RealProfile>& info) {
                             // Test names can't contain '/' or '.', so whatever isn't a letter or
                             // digit becomes '_'. The folder stays part of the name, which keeps
                             // "sRGB_icc" and "colord_sRGB_icc" apart; gtest requires the names to
                             // be unique.
                             std::string name;
                             for (const char* c = info.param.file; *c != '\0'; ++c)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             return name;
                         });

// ---- Fixtures: a missing tag, luminance, non-ASCII text -----------------

TEST_F(ProfyleTest, MissingDescriptionIsAddedForBothVersions) {
    // Runs both versions because the tag that has to be created differs in type; DescriptionUnits
    // reads either.
    for (uint8_t version : {2, 4}) {
        const fs::path file = FreshFolder("ravoprofyle_nodesc") / "nodesc.icc";
        WriteBytes(file, BuildProfile(version, {{"wtpt", XyzTag(0.9505, 1, 1.089)}, {"cprt", OpaqueTag("text", 5)}}));
        ASSERT_EQ(Describe(file, "Ravo__10DE__DCIP3"), 0) << int{version};
        const Bytes edited = ReadBytes(file);
        std::string ascii;
        EXPECT_EQ(DescriptionUnits(TagData(edited, Sig("desc")), &ascii), u"Ravo__10DE__DCIP3") << int{version};
        // The two tags the profile was built with, plus the new description.
        EXPECT_EQ(ReadTagTable(edited).size(), 3u);
#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
        LcmsProfile lcms(file);
        ASSERT_NE(lcms.handle, nullptr);
        EXPECT_EQ(lcms.Description(), "Ravo__10DE__DCIP3") << int{version};
#endif
    }
}

TEST_F(ProfyleTest, Mhc2LuminanceFromLumiAndBlackPoint) {
    const struct {
        const char* name;
        double bkptY;
        double lumiY;
        uint32_t minimumWord;
    } rows[] = {
        // 300 cd/m2 peak; the black point's 64/65536 of it, 0.29296875
        // cd/m2 (0x4B00), as the minimum.
        {"relative bkpt", 64.0 / 65536, 300, 0x4B00},
        // Y 0.5 is a black in cd/m2 beside a 450 cd/m2 white, not one of
        // half the peak: no minimum rather than 225 cd/m2.
        {"absolute bkpt", 0.5, 450, 0},
    };
    for (const auto& row : rows) {
        const fs::path file = FreshFolder("ravoprofyle_lumi") / "lumi.icc";
        WriteBytes(file, BuildProfile(4, {{"lumi", XyzTag(0, row.lumiY, 0)}, {"bkpt", XyzTag(0, row.bkptY, 0)}}));
        ASSERT_EQ(AddMhc2(file, kMatrix), 0) << row.name;
        // The shift gives the s15Fixed16 word only for whole numbers: 300 becomes 0x12C0000, while
        // a row with a fractional lumiY would lose its fraction in the cast.
        EXPECT_EQ(TagData(ReadBytes(file), Sig("MHC2")),
                  ExpectedMhc2(row.minimumWord, static_cast<uint32_t>(row.lumiY) << 16))
            << row.name;
    }
}

// A calibration tool's MHC2 tag, with 1,024-entry LUTs that are not the
// identity and its own luminances: both edits change its matrix and nothing
// else, wherever the matrix lies; every other tag stays as it was.
TEST_F(ProfyleTest, ExistingMhc2KeepsItsLutsAndLuminances) {
    for (const bool matrixLast : {false, true}) {
        // The tag is built with 465 while the lumi tag says 265, and the black point differs as
        // well. An edit that worked the luminances out afresh from those tags would therefore be
        // caught.
        const Bytes mhc2 = CalibratedMhc2Tag(1024, 0.43, 465, matrixLast);
        const Bytes original = BuildProfile(4, {{"desc", OpaqueTag("mluc", 20)},
                                                {"lumi", XyzTag(0, 265, 0)},
                                                {"bkpt", XyzTag(0, 0.002, 0)},
                                                {"MHC2", mhc2},
                                                {"wtpt", XyzTag(0.9642, 1, 0.8249)}});
        const fs::path file = FreshFolder("ravoprofyle_mhc2") / "calibrated.icc";
        WriteBytes(file, original);
        ASSERT_EQ(Describe(file, "Ravo_Panel_8086_A1_sRGB"), 0);
        ASSERT_EQ(AddMhc2(file, kMatrix), 0);
        const Bytes edited = ReadBytes(file);

        // Starts from the original tag and overwrites twelve words, so the comparison fails if a
        // LUT entry, a luminance or an offset changes.
        Bytes expected = mhc2;
        // Byte 20 of the tag holds the matrix offset, the sixth word in ExpectedMhc2. Reading it,
        // rather than assuming 36, lets the same check serve both layouts.
        const uint32_t matrixAt = GetU32(mhc2, 20);
        for (uint32_t i = 0; i < 12; ++i) SetU32(&expected, matrixAt + 4 * i, kMatrixWords[i]);
        EXPECT_EQ(TagData(edited, Sig("MHC2")), expected) << "matrix last: " << matrixLast;
        for (const char* sig : {"lumi", "bkpt", "wtpt"})
            EXPECT_EQ(TagData(edited, SigText(sig)), TagData(original, SigText(sig))) << sig;
        // Five as before: the description and the MHC2 tag were replaced, not added.
        EXPECT_EQ(ReadTagTable(edited).size(), 5u);
#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
        LcmsProfile lcms(file);
        ASSERT_NE(lcms.handle, nullptr);
        EXPECT_EQ(lcms.Raw(static_cast<cmsTagSignature>(Sig("MHC2"))), expected);
#endif
    }
}

// A profile whose table lists tags past its end (a calibrated monitor
// profile's DevD and CIED, 3,068 bytes long): readable, and each edit drops
// exactly those entries; every other byte that is not the table, the size or
// the ID stays.
TEST_F(ProfyleTest, TagsPastTheEndAreDroppedByTheEdits) {
    // Kept beside the damaged version as the source of expected tag data, and edited itself at the
    // end for a byte-by-byte comparison.
    const Bytes clean = BuildProfile(2, {{"desc", OpaqueTag("desc", 90)},
                                         {"wtpt", XyzTag(0.9642, 1, 0.8249)},
                                         {"rTRC", OpaqueTag("curv", 6)},
                                         {"gTRC", {}, 0, 2},
                                         {"cprt", OpaqueTag("text", 11)}});
    Bytes damaged = clean;
    AddEntriesPastTheEnd(&damaged, {"DevD", "CIED"}, 64, 2000);
    const fs::path file = FreshFolder("ravoprofyle_pastend") / "monitor.icc";
    WriteBytes(file, damaged);

    EXPECT_EQ(PreOpen(file), 0);
    EXPECT_EQ(ReadBytes(file), damaged) << "PreOpenICM changed the file";
    ASSERT_EQ(Describe(file, "Ravo_Panel_8086_A1_sRGB"), 0);
    const Bytes described = ReadBytes(file);
    const auto table = ReadTagTable(described);
    // Of the seven entries in the damaged table the two added ones are gone, and the description
    // took the place of the old one.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(CountTags(table, SigText("DevD")), 0);
    EXPECT_EQ(CountTags(table, SigText("CIED")), 0);
    for (const char* sig : {"wtpt", "rTRC", "gTRC", "cprt"})
        EXPECT_EQ(TagData(described, SigText(sig)), TagData(clean, SigText(sig))) << sig;
    // The range starts after the size field but includes the ID bytes, so here the ID must come
    // through unchanged too.
    EXPECT_TRUE(std::equal(described.begin() + 4, described.begin() + 128, damaged.begin() + 4)) << "header";

    // The same edit of the profile without those entries gives the same file.
    const fs::path reference = FreshFolder("ravoprofyle_pastend_reference") / "monitor.icc";
    // Comparing whole files is stricter than the tag checks above: bytes left over from the
    // dropped entries, a different tag order or other padding would show up here.
    WriteBytes(reference, clean);
    ASSERT_EQ(Describe(reference, "Ravo_Panel_8086_A1_sRGB"), 0);
    EXPECT_EQ(described, ReadBytes(reference));

    ASSERT_EQ(AddMhc2(file, kMatrix), 0);
    EXPECT_EQ(ReadTagTable(ReadBytes(file)).size(), 6u);
#if defined(RAVOPROFYLE_TEST_WITH_LCMS)
    LcmsProfile lcms(file);
    ASSERT_NE(lcms.handle, nullptr);
    EXPECT_EQ(lcms.Description(), "Ravo_Panel_8086_A1_sRGB");
    EXPECT_EQ(lcms.Raw(static_cast<cmsTagSignature>(Sig("MHC2"))), ExpectedMhc2(0, 80 << 16));
#endif
}

TEST_F(ProfyleTest, NonAsciiDescription) {
#if defined(_WIN32)
    const char* narrow = (GetACP() == 1252) ? "Ravo_\xE9" : nullptr;  // é in the ANSI code page
    // The byte 0xE9 stands for é in code page 1252 but for something else, or nothing valid, in
    // others, so the expected text would be wrong there.
    if (narrow == nullptr) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not 1252";
#else
    const char* narrow = "Ravo_\xC3\xA9";  // é in UTF-8
#endif
    for (uint8_t version : {2, 4}) {
        const fs::path file = FreshFolder("ravoprofyle_unicode") / "u.icc";
        WriteBytes(file, BuildProfile(version, {{"desc", OpaqueTag("desc", 40)}}));
        ASSERT_EQ(Describe(file, narrow), 0);
        std::string ascii;
        EXPECT_EQ(DescriptionUnits(TagData(ReadBytes(file), Sig("desc")), &ascii), u"Ravo_\u00e9") << int{version};
        // The ASCII part of a version 2 description can't hold é and gets one '?' for the
        // character, not one for each of its two UTF-8 bytes; the Unicode part keeps the real
        // text.
        if (version == 2) {
            EXPECT_EQ(ascii, "Ravo_?");
        }
    }
}

// ---- Failure rows: a status, and the file exactly as it was -------------

enum class Call { kPreOpen, kDescribe, kAddMhc2 };

// One call on one kind of input. The content is a function rather than bytes, so packaged profiles
// are read when a row runs, after the test has checked that the package is there.
struct FailureRow {
    const char* name;
    Call call;
    int32_t expected;
    Bytes (*content)();  // null: no file is written (missing, folder)
};

Bytes Truncated() {
    Bytes b = ReadBytes(kIccFolder / "LStar-RGB.icc");
    // The header is left alone and still states the full length, which the 1,000 bytes no longer
    // reach.
    b.resize(1000);
    return b;
}
Bytes TagInTheHeader() {
    Bytes b = ReadBytes(kIccFolder / "Gray.icc");
    // Position of the last table entry: with 3 tags it is 132 + 24 = 156. An entry is signature,
    // offset, size, so the offset is 4 bytes further, at 160. The value 100 then points inside the
    // 128-byte header, which is refused, unlike entries past the end of the file, which the edits
    // drop.
    const uint32_t last = 132 + 12 * (GetU32(b, 128) - 1);
    SetU32(&b, last + 4, 100);
    return b;
}
Bytes CmykProfile() {
    Bytes b = BuildProfile(4, {{"desc", OpaqueTag("mluc", 20)}, {"A2B0", OpaqueTag("mft2", 40)}});
    // Bytes 16-19 are the colour space that AddMhc2 goes by; bytes 12-15 are the device class, set
    // to printer to match.
    SetColourSpace(&b, "CMYK");
    SetU32(&b, 12, Sig("prtr"));
    return b;
}
Bytes GrayProfile() { return ReadBytes(kIccFolder / "Gray.icc"); }
Bytes GrayProfileWithAnMhc2Tag() {
    // An MHC2 tag already in the file must not get round the colour space rule, although there
    // would be a matrix to replace.
    Bytes b = BuildProfile(2, {{"kTRC", OpaqueTag("curv", 6)}, {"MHC2", CalibratedMhc2Tag(16, 0.2, 200)}});
    SetColourSpace(&b, "GRAY");
    return b;
}
Bytes NotAProfile() {
    const std::string text = "plain text, no acsp signature anywhere in here ...............................";
    Bytes b(text.begin(), text.end());
    // At 400 bytes it is longer than a header and tag count, so shortness isn't what rules it out.
    // The letters "acsp" do occur in the text, at offset 15, but a profile has them at 36.
    b.resize(400, '.');
    return b;
}
// Reads the packaged file anew on each call, so it also serves as the untouched reference after an
// edit of a copy.
Bytes Sound() { return ReadBytes(kIccFolder / "LStar-RGB.icc"); }

class FailureRows : public ProfyleTest {
protected:
    // Sends a row to its export, so that tests can loop over the calls. The description matters
    // only for kDescribe and the matrix only for kAddMhc2, which is the default branch.
    int32_t Run(Call call, const fs::path& path, const char* description = "Ravo_X", const MHC2Matrix& m = kMatrix) {
        switch (call) {
            case Call::kPreOpen: return PreOpen(path);
            case Call::kDescribe: return Describe(path, description);
            default: return AddMhc2(path, m);
        }
    }
};

TEST_F(FailureRows, DamagedFilesAndBadPaths) {
    if (!fs::exists(kIccFolder / "LStar-RGB.icc")) GTEST_SKIP() << "icc-profiles-free missing";
    const FailureRow rows[] = {
        {"truncated", Call::kPreOpen, kErrTruncated, Truncated},
        {"truncated", Call::kDescribe, kErrTruncated, Truncated},
        {"truncated", Call::kAddMhc2, kErrTruncated, Truncated},
        {"tag in the header", Call::kPreOpen, kErrTagOutOfBounds, TagInTheHeader},
        {"tag in the header", Call::kDescribe, kErrTagOutOfBounds, TagInTheHeader},
        {"tag in the header", Call::kAddMhc2, kErrTagOutOfBounds, TagInTheHeader},
        {"CMYK profile", Call::kAddMhc2, kErrNotRgb, CmykProfile},
        {"Gray profile", Call::kAddMhc2, kErrNotRgb, GrayProfile},
        {"Gray profile with an MHC2 tag", Call::kAddMhc2, kErrNotRgb, GrayProfileWithAnMhc2Tag},
        {"not a profile", Call::kDescribe, kErrNotAProfile, NotAProfile},
        {"empty file", Call::kPreOpen, kErrNotAProfile, [] { return Bytes(); }},
        {"directory", Call::kPreOpen, kErrNotRegularFile, nullptr},
        {"directory", Call::kDescribe, kErrNotRegularFile, nullptr},
        {"directory", Call::kAddMhc2, kErrNotRegularFile, nullptr},
    };
    for (const FailureRow& row : rows) {
        // A new folder for each row, so that a leftover file is reported for the row that made it.
        const fs::path folder = FreshFolder("ravoprofyle_fail");
        const fs::path target = folder / "target.icc";
        Bytes before;
        if (row.content != nullptr) {
            before = row.content();
            WriteBytes(target, before);
        } else {
            // Gives the folder the name of a profile: the path exists, so the expected status is
            // the one for something other than a regular file, not the one for a missing file.
            fs::create_directory(target);
        }
        EXPECT_EQ(Run(row.call, target), row.expected) << row.name << " / call " << static_cast<int>(row.call);
        if (row.content != nullptr) {
            EXPECT_EQ(ReadBytes(target), before) << row.name << ": file changed";
        }
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"target.icc"}) << row.name << ": leftovers";
    }
}

TEST_F(FailureRows, MissingFilesAndArguments) {
    const fs::path folder = FreshFolder("ravoprofyle_missing");
    for (Call call : {Call::kPreOpen, Call::kDescribe, Call::kAddMhc2}) {
        EXPECT_EQ(Run(call, folder / "absent.icc"), kErrFileNotFound) << static_cast<int>(call);
        // A missing parent folder is reported just like a missing file, and the edit must not
        // create it.
        EXPECT_EQ(Run(call, folder / "no-such-folder" / "absent.icc"), kErrFileNotFound) << static_cast<int>(call);
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "an edit of a missing file created something";

    Library();
    // Calls the pointers directly, because the fixture's helpers take a path object and can't pass
    // a null pointer.
    EXPECT_EQ(Library().preOpen(nullptr), kErrInvalidArgument);
    EXPECT_EQ(Library().preOpen(""), kErrInvalidArgument);
    EXPECT_EQ(Library().changeDescription(nullptr, "x"), kErrInvalidArgument);
    EXPECT_EQ(Library().changeDescription("", "x"), kErrInvalidArgument);
    EXPECT_EQ(Library().addMhc2(nullptr, &kMatrix), kErrInvalidArgument);
    EXPECT_EQ(Library().addMhc2("", &kMatrix), kErrInvalidArgument);

    const fs::path file = folder / "sound.icc";
    // A valid profile, so that the bad argument is the one reason for each failure below. It is
    // compared once at the end, after all the refused calls.
    const Bytes sound = BuildProfile(2, {{"wtpt", XyzTag(0.95, 1, 1.09)}});
    WriteBytes(file, sound);
    EXPECT_EQ(Library().changeDescription(NarrowPath(file).c_str(), nullptr), kErrInvalidArgument);
    EXPECT_EQ(Library().addMhc2(NarrowPath(file).c_str(), nullptr), kErrInvalidArgument);
    const std::string tooLong(70000, 'x');
    EXPECT_EQ(Describe(file, tooLong.c_str()), kErrDescriptionTooLong);
    // s15Fixed16 covers -32768 up to just under 32768. 40000 lies above it and -32768.5 half a
    // unit below. NaN needs a row of its own because it compares false with both limits, so a test
    // for "too small or too large" lets it through.
    const float outOfRange[] = {40000.f, -32768.5f, std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::infinity()};
    for (float value : outOfRange) {
        MHC2Matrix m = kMatrix;
        // Puts the bad value in the last row, so a check that stops after the first elements would
        // miss it.
        m.m[2][1] = value;
        EXPECT_EQ(AddMhc2(file, m), kErrValueOutOfRange) << value;
    }
    EXPECT_EQ(ReadBytes(file), sound);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sound.icc"});
}

#if defined(_WIN32)

// Clears the read-only attribute again so the scratch folder can go.
TEST_F(FailureRows, ReadOnlyFile) {
    const fs::path folder = FreshFolder("ravoprofyle_readonly");
    const fs::path file = folder / "ro.icc";
    WriteBytes(file, Sound());
    // Set after the profile is written, since the attribute would block that write too.
    ReadOnlyFile readOnly(file);
    ASSERT_TRUE(readOnly.ok());
    EXPECT_EQ(PreOpen(file), 0) << "a read-only profile can still be opened";
    EXPECT_EQ(Describe(file, "Ravo_X"), kErrReadOnly);
    EXPECT_EQ(AddMhc2(file, kMatrix), kErrReadOnly);
    EXPECT_EQ(ReadBytes(file), Sound());
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"ro.icc"});
}

bool RunningUnderWine() {
    // ntdll is loaded in every Windows process, and this call takes no reference, so there is
    // nothing to free. Wine's ntdll exports wine_get_version; the one of Windows doesn't.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The handle that blocks the edit belongs to this process. Windows checks share modes per open
// handle, so it has the effect of one held elsewhere.
TEST_F(FailureRows, ReplaceFailsWhileAnotherProcessHoldsTheFile) {
    const fs::path folder = FreshFolder("ravoprofyle_replace");
    const fs::path file = folder / "held.icc";
    WriteBytes(file, Sound());
    // Open for reading, sharing reads only: the profile can be read but not
    // renamed over or deleted.
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Describe(file, "Ravo_X"), kErrReplace);
    EXPECT_EQ(AddMhc2(file, kMatrix), kErrReplace);
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(file), Sound());
    std::vector<std::string> left = FolderEntries(folder);
    if (RunningUnderWine()) {
        // Wine's ReplaceFileW moves the target aside through a GetTempFileNameW
        // file ("rf*.tmp") and leaves that empty file behind when the move
        // fails; Windows has no such file. Only the library's own must go.
        left.erase(std::remove_if(left.begin(), left.end(),
                                  [](const std::string& n) {
                                      // Matches names that start with "rf" and end in ".tmp", so
                                      // "rf12.tmp" is ignored and "held.icc" stays. The length
                                      // test comes first because size() - 4 is unsigned and would
                                      // wrap for shorter names.
                                      return n.rfind("rf", 0) == 0 && n.size() > 4 &&
                                             n.compare(n.size() - 4, 4, ".tmp") == 0;
                                  }),
                   left.end());
    }
    EXPECT_EQ(left, std::vector<std::string>{"held.icc"}) << "temporary file left";
    // The same edit on the same path now succeeds, which shows that the open handle was the cause
    // and that the failed attempts left nothing in the way.
    EXPECT_EQ(Describe(file, "Ravo_X"), 0) << "works once the file is released";
}

#else

TEST_F(FailureRows, ReadOnlyFile) {
    const fs::path folder = FreshFolder("ravoprofyle_readonly");
    const fs::path file = folder / "ro.icc";
    WriteBytes(file, Sound());
    chmod(file.c_str(), 0444);
    // Root ignores permission bits; an immutable file is read-only for root too.
    std::unique_ptr<InodeFlag> immutable;
    // Asks the system whether the file is still writable in spite of mode 0444, as it is for root.
    // The immutable flag is then used instead, and its holder is declared outside this block so
    // that it lasts through the checks below.
    if (access(file.c_str(), W_OK) == 0) {
        immutable = std::make_unique<InodeFlag>(file, FS_IMMUTABLE_FL);
        if (!immutable->ok()) GTEST_SKIP() << "permission bits are not enforced for this user and chattr +i is unavailable";
    }
    EXPECT_EQ(PreOpen(file), 0) << "a read-only profile can still be opened";
    EXPECT_EQ(Describe(file, "Ravo_X"), kErrReadOnly);
    EXPECT_EQ(AddMhc2(file, kMatrix), kErrReadOnly);
    EXPECT_EQ(ReadBytes(file), Sound());
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"ro.icc"});
}

TEST_F(FailureRows, ReplaceFailsOnAnAppendOnlyFile) {
    const fs::path folder = FreshFolder("ravoprofyle_replace");
    const fs::path file = folder / "appendonly.icc";
    WriteBytes(file, Sound());
    // The flag is on the file and not on the folder, so a temporary file can still be created
    // beside it. The edit gets as far as the rename, and that step is the one that fails.
    InodeFlag appendOnly(file, FS_APPEND_FL);  // writable, but cannot be renamed over
    if (!appendOnly.ok()) GTEST_SKIP() << "chattr +a unavailable";
    EXPECT_EQ(Describe(file, "Ravo_X"), kErrReplace);
    EXPECT_EQ(AddMhc2(file, kMatrix), kErrReplace);
    EXPECT_EQ(ReadBytes(file), Sound());
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"appendonly.icc"}) << "temporary file left";
}

TEST_F(FailureRows, NoTemporaryFileInAnImmutableFolderEditsInPlace) {
    // The folder takes no new file, the file itself is writable: the edit
    // goes in place behind a journal.
    const fs::path folder = FreshFolder("ravoprofyle_tempcreate");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, Sound());
    {
        // Set after the profile is written, since an immutable folder takes no new entry. The
        // inner block confines the flag's holder to the edit.
        InodeFlag immutableFolder(folder, FS_IMMUTABLE_FL);
        if (!immutableFolder.ok()) GTEST_SKIP() << "chattr +i unavailable";
        EXPECT_EQ(Describe(file, "Ravo_X"), 0);
    }
    std::string ascii;
    EXPECT_EQ(DescriptionUnits(TagData(ReadBytes(file), Sig("desc")), &ascii), u"Ravo_X");
    EXPECT_EQ(PreOpen(file), 0);
    // Neither a temporary file nor a journal may remain beside the profile.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"p.icc"});
}

TEST_F(FailureRows, TemporaryFileWriteFailsAtTheFileSizeLimit) {
    const fs::path folder = FreshFolder("ravoprofyle_tempwrite");
    const fs::path file = folder / "big.icc";
    // At 431 KB this profile is far larger than the 64 KB limit set below, so writing its edited
    // copy is bound to hit the limit. The original has to be written before the limit applies.
    const Bytes original = ReadBytes(kIccFolder / "ITULab.icc");
    WriteBytes(file, original);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, and the library can report it and clean up.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit; the hard one stays, so an ordinary user can raise the soft limit
    // again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t status = Describe(file, "Ravo_X");
    // Limit and signal handling apply to the whole process, so both are restored before the checks
    // and the status is kept in a variable until then.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status, kErrTempWrite);
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"big.icc"}) << "temporary file left";
}

TEST_F(ProfyleTest, EditThroughASymlinkKeepsTheLinkAndThePermissions) {
    const fs::path folder = FreshFolder("ravoprofyle_symlink");
    const fs::path file = folder / "real.icc";
    const fs::path link = folder / "link.icc";
    WriteBytes(file, Sound());
    // A mode unlike the usual default for new files, so an edit that swaps in a new file without
    // carrying over the permissions is noticed.
    chmod(file.c_str(), 0640);
    // The target is relative and so resolved from the link's own folder. Renaming a new file over
    // the link's path would turn the link into a regular file and leave real.icc with its old
    // description; the checks below rule out both.
    fs::create_symlink("real.icc", link);
    ASSERT_EQ(Describe(link, "Ravo_Link"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    std::string ascii;
    EXPECT_EQ(DescriptionUnits(TagData(ReadBytes(file), Sig("desc")), &ascii), u"Ravo_Link");
    struct stat info{};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-ID and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

#endif

}  // namespace
}  // namespace ravoprofyle::test
