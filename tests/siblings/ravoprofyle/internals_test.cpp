// The library's building blocks, linked in directly: the parser's bounds
// checks, the tag encoders and the serialiser (number encoding and MD5 are
// the shared ICC layer's, tested in tests/icc/).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "profile_fixture.h"
#include "siblings/ravoprofyle/file_io.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/luminance.h"
#include "siblings/ravoprofyle/profile_id.h"
#include "siblings/ravoprofyle/profile_writer.h"
#include "siblings/ravoprofyle/tag_encoders.h"
#include "siblings/ravoprofyle/text_encoding.h"

namespace ravoprofyle::test {
namespace {

// ---- Parser --------------------------------------------------------------

Bytes SmallProfile() {
    return BuildProfile(2, {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"cprt", OpaqueTag("text", 9)}});
}

struct ParseCase {
    const char* name;
    void (*damage)(Bytes*);
    Status expected;
};

TEST(ParseProfile, StructureChecks) {
    const ParseCase cases[] = {
        {"sound", [](Bytes*) {}, kOk},
        {"shorter than header and count", [](Bytes* b) { b->resize(131); },
         kErrNotAProfile},
        {"no acsp", [](Bytes* b) { (*b)[36] = 'x'; }, kErrNotAProfile},
        {"declared size beyond the file (truncated)", [](Bytes* b) { b->resize(b->size() - 4); }, kErrTruncated},
        {"declared size below header and count", [](Bytes* b) { SetU32(b, 0, 100); }, kErrTruncated},
        {"tag table past the end", [](Bytes* b) { SetU32(b, 128, 1000); }, kErrTagTable},
        // Data past the end is no reason to refuse: the entry is dropped.
        {"tag data past the end", [](Bytes* b) { SetU32(b, 140, GetU32(*b, 140) + 64); }, kOk},
        {"offset plus size wraps 32 bits", [](Bytes* b) { SetU32(b, 136, 0xFFFFFFF0); SetU32(b, 140, 0x20); }, kOk},
        {"tag data over the tag table", [](Bytes* b) { SetU32(b, 136, 140); }, kErrTagOutOfBounds},
        {"tag data over the header", [](Bytes* b) { SetU32(b, 136, 0); }, kErrTagOutOfBounds},
        {"unaligned offset is legal", [](Bytes* b) {
             const uint32_t at = GetU32(*b, 148);  // second tag, moved up one byte
             b->insert(b->begin() + at, 0);
             SetU32(b, 148, at + 1);
             SetU32(b, 0, static_cast<uint32_t>(b->size()));
         }, kOk},
        {"zero tags", [](Bytes* b) { b->resize(132); SetU32(b, 128, 0); SetU32(b, 0, 132); }, kOk},
    };
    for (const ParseCase& c : cases) {
        Bytes bytes = SmallProfile();
        c.damage(&bytes);
        IccProfile profile;
        EXPECT_EQ(ParseProfile(bytes, &profile), c.expected) << c.name;
    }
}

// Entries whose data runs past the end are left out of the tags, and the
// serialised profile is the same as one that never had them.
TEST(ParseProfile, EntriesPastTheEndAreDroppedAndNothingElse) {
    const Bytes clean = SmallProfile();
    Bytes damaged = clean;
    AddEntriesPastTheEnd(&damaged, {"DevD", "CIED"}, 8, 200);
    SetU32(&damaged, 132 + 12 * 3 + 8, 0xFFFFFFFF);  // CIED's size wraps 32 bits
    IccProfile profile;
    ASSERT_EQ(ParseProfile(damaged, &profile), kOk);
    ASSERT_EQ(profile.tags.size(), 2u);
    ASSERT_EQ(profile.droppedTags.size(), 2u);
    EXPECT_EQ(profile.droppedTags[0].signature, Sig("DevD"));
    EXPECT_EQ(profile.droppedTags[1].signature, Sig("CIED"));

    IccProfile reference;
    ASSERT_EQ(ParseProfile(clean, &reference), kOk);
    const std::vector<TagReplacement> desc = {{Sig("desc"), OpaqueTag("desc", 5)}};
    Bytes out;
    Bytes expected;
    ASSERT_EQ(SerialiseProfile(profile, desc, &out), kOk);
    ASSERT_EQ(SerialiseProfile(reference, desc, &expected), kOk);
    EXPECT_EQ(out, expected);
}

TEST(ParseProfile, TrailingBytesAfterTheDeclaredSizeAreNotPartOfTheProfile) {
    Bytes bytes = SmallProfile();
    const std::size_t declared = bytes.size();
    bytes.insert(bytes.end(), 10, 0xEE);
    IccProfile profile;
    ASSERT_EQ(ParseProfile(bytes, &profile), kOk);
    EXPECT_EQ(profile.bytes.size(), declared);
    EXPECT_EQ(profile.tags.size(), 2u);
}

// ---- Encoders ------------------------------------------------------------

TEST(TagEncoders, TextDescriptionLayout) {
    const Bytes tag = EncodeTextDescription(u"A\u00e9");
    // 'desc', reserved, ASCII count 3 "A?\0", language 0, Unicode count 3,
    // "A", U+00E9, NUL in UTF-16BE, ScriptCode code 0, count 0, 67 zeros.
    Bytes expected = {'d', 'e', 's', 'c', 0, 0, 0, 0, 0, 0, 0, 3, 'A', '?', 0, 0, 0, 0, 0,
                      0, 0, 0, 3, 0, 'A', 0, 0xE9, 0, 0, 0, 0, 0};
    expected.resize(expected.size() + 67, 0);
    EXPECT_EQ(tag, expected);
    EXPECT_EQ(tag.size(), 90u + 3 + 2 * 3);
}

TEST(TagEncoders, MultiLocalizedLayout) {
    const Bytes tag = EncodeMultiLocalizedUnicode(u"Ab");
    const Bytes expected = {'m', 'l', 'u', 'c', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12, 'e', 'n', 'U', 'S',
                            0, 0, 0, 4, 0, 0, 0, 28, 0, 'A', 0, 'b'};
    EXPECT_EQ(tag, expected);
}

TEST(TagEncoders, Mhc2Layout) {
    Mhc2Values values{{{0.5f, 0.1f, -0.25f, 0.f}, {-0.5f, 1.f, 0.f, 0.f}, {0.f, 2.f, 0.75f, 0.f}}, 0.25, 80.0};
    Bytes tag;
    ASSERT_EQ(EncodeMhc2(values, &tag), kOk);
    ASSERT_EQ(tag.size(), 132u);  // 108 + 12 * 2
    const uint32_t words[] = {
        Sig("MHC2"), 0, 2, 0x4000, 0x500000, 36, 84, 100, 116,
        0x8000, 0x199A, 0xFFFFC000, 0, 0xFFFF8000, 0x10000, 0, 0, 0, 0x20000, 0xC000, 0,
        Sig("sf32"), 0, 0, 0x10000, Sig("sf32"), 0, 0, 0x10000, Sig("sf32"), 0, 0, 0x10000};
    for (std::size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i)
        EXPECT_EQ(GetU32(tag, 4 * i), words[i]) << "word " << i;
}

TEST(TagEncoders, Mhc2RejectsValuesThatDoNotFit) {
    const float bad[] = {40000.f, -40000.f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        Mhc2Values values{{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}}, 0.0, 80.0};
        values.matrix[1][2] = value;
        Bytes tag = {1, 2, 3};
        EXPECT_EQ(EncodeMhc2(values, &tag), kErrValueOutOfRange) << value;
        EXPECT_EQ(tag, (Bytes{1, 2, 3}));
    }
}

// An MHC2 tag that is there keeps everything but its matrix; one this
// library cannot read is not located, and a new tag takes its place.
TEST(TagEncoders, Mhc2MatrixReplacedInAnExistingTag) {
    const float matrix[3][4] = {{0.5f, 0.1f, -0.25f, 0.f}, {-0.5f, 1.f, 0.f, 0.f}, {0.f, 2.f, 0.75f, 0.f}};
    const uint32_t words[12] = {0x8000, 0x199A, 0xFFFFC000, 0, 0xFFFF8000, 0x10000, 0, 0, 0, 0x20000, 0xC000, 0};
    const struct {
        const char* name;
        Bytes tag;
        bool readable;
        std::size_t matrixAt;
    } cases[] = {
        {"1,024-entry LUTs", CalibratedMhc2Tag(1024, 0.43, 465), true, 36},
        {"4,096-entry LUTs, matrix last", CalibratedMhc2Tag(4096, 0.5, 450, true), true, 36 + 3 * (8 + 4 * 4096)},
        {"this library's own tag", [] { Bytes t; EncodeMhc2({{}, 0, 80}, &t); return t; }(), true, 36},
        {"another type", OpaqueTag("sf32", 200), false, 0},
        {"shorter than the fixed part", [] { Bytes t = CalibratedMhc2Tag(2, 0, 80); t.resize(30); return t; }(), false, 0},
        {"matrix inside the fixed part", [] { Bytes t = CalibratedMhc2Tag(2, 0, 80); SetU32(&t, 20, 12); return t; }(),
         false, 0},
        {"matrix past the data",
         [] { Bytes t = CalibratedMhc2Tag(2, 0, 80); SetU32(&t, 20, static_cast<uint32_t>(t.size() - 47)); return t; }(),
         false, 0},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        ASSERT_EQ(LocateMhc2Matrix(c.tag.data(), c.tag.size(), &at), c.readable) << c.name;
        if (!c.readable) continue;
        EXPECT_EQ(at, c.matrixAt) << c.name;
        Bytes out;
        ASSERT_EQ(ReplaceMhc2Matrix(c.tag.data(), c.tag.size(), at, matrix, &out), kOk) << c.name;
        Bytes expected = c.tag;
        for (std::size_t i = 0; i < 12; ++i) SetU32(&expected, at + 4 * i, words[i]);
        EXPECT_EQ(out, expected) << c.name;
    }
    float bad[3][4] = {};
    bad[2][1] = std::numeric_limits<float>::infinity();
    const Bytes tag = CalibratedMhc2Tag(16, 0, 80);
    Bytes out = {1, 2, 3};
    EXPECT_EQ(ReplaceMhc2Matrix(tag.data(), tag.size(), 36, bad, &out), kErrValueOutOfRange);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

#if !defined(_WIN32)
TEST(TextEncoding, Utf8Decoding) {
    EXPECT_EQ(NarrowToUtf16("Ravo_A"), u"Ravo_A");
    EXPECT_EQ(NarrowToUtf16("\xC3\xA9"), u"\u00e9");
    EXPECT_EQ(NarrowToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");            // surrogate pair
    EXPECT_EQ(NarrowToUtf16("a\xFF" "b"), u"a\uFFFD" "b");                  // invalid byte
    EXPECT_EQ(NarrowToUtf16("\xC0\xAF"), u"\uFFFD");                        // overlong "/"
    EXPECT_EQ(NarrowToUtf16("\xE2\x82"), u"\uFFFD");                        // truncated at the end
    EXPECT_EQ(Utf16ToAscii(u"x\U0001F600y\u00e9"), "x?y?");
}
#endif

// ---- Luminance -----------------------------------------------------------

TEST(Luminance, FromLumiAndBlackPoint) {
    const struct {
        const char* name;
        std::vector<FixtureTag> tags;
        double minimum;
        double peak;
    } cases[] = {
        {"neither tag", {{"wtpt", XyzTag(0.95, 1, 1.09)}}, 0.0, 80.0},
        {"lumi Y is the peak", {{"lumi", XyzTag(0, 250, 0)}}, 0.0, 250.0},
        {"bkpt is relative to the peak", {{"lumi", XyzTag(0, 250, 0)}, {"bkpt", XyzTag(0, 0.002, 0)}}, 0.5, 250.0},
        {"bkpt alone scales the default peak", {{"bkpt", XyzTag(0, 0.0025, 0)}}, 0.2, 80.0},
        {"lumi of another type is ignored", {{"lumi", OpaqueTag("text", 12)}}, 0.0, 80.0},
        {"lumi too short is ignored", {{"lumi", Bytes{'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 0, 0}}}, 0.0, 80.0},
        {"zero lumi is ignored", {{"lumi", XyzTag(0, 0, 0)}}, 0.0, 80.0},
        {"bkpt at or above white is ignored", {{"bkpt", XyzTag(0, 1.0, 0)}}, 0.0, 80.0},
        // A black stored in cd/m2, as some Windows tools write it: not a
        // relative one, so no minimum rather than half the peak.
        {"absolute bkpt beside lumi", {{"lumi", XyzTag(0, 450, 0)}, {"bkpt", XyzTag(0, 0.5, 0)}}, 0.0, 450.0},
        {"bkpt at 100:1 is the last relative one",
         {{"lumi", XyzTag(0, 256, 0)}, {"bkpt", XyzTag(0, 655.0 / 65536, 0)}}, 655.0 / 256, 256.0},
        {"bkpt just past 100:1 is no relative black",
         {{"lumi", XyzTag(0, 256, 0)}, {"bkpt", XyzTag(0, 656.0 / 65536, 0)}}, 0.0, 256.0},
        {"negative bkpt is ignored", {{"bkpt", XyzTag(0, -0.001, 0)}}, 0.0, 80.0},
    };
    for (const auto& c : cases) {
        IccProfile profile;
        ASSERT_EQ(ParseProfile(BuildProfile(4, c.tags), &profile), kOk) << c.name;
        const LuminanceRange range = ReadLuminanceRange(profile);
        // The fixture stores Y as s15Fixed16: within 1/65536 relative to white.
        EXPECT_NEAR(range.minimum, c.minimum, 1e-3) << c.name;
        EXPECT_NEAR(range.peak, c.peak, 1e-3) << c.name;
        EXPECT_LE(range.minimum, range.peak / 10) << c.name;
    }
}

// ---- Serialiser ----------------------------------------------------------

// Unaligned data, a shared block, and a table out of offset order.
Bytes AwkwardProfile() {
    Bytes profile = BuildProfile(2, {{"B2A0", OpaqueTag("mft2", 21), 301},
                                     {"desc", OpaqueTag("desc", 30), 207},
                                     {"rTRC", OpaqueTag("curv", 6), 250},
                                     {"gTRC", {}, 0, 2},
                                     {"bTRC", {}, 0, 2},
                                     {"A2B0", OpaqueTag("mft2", 13), 270}});
    return profile;
}

TEST(SerialiseProfile, ReplacesOneTagAndKeepsTheRestIdenticalAlignedAndShared) {
    const Bytes original = AwkwardProfile();
    IccProfile profile;
    ASSERT_EQ(ParseProfile(original, &profile), kOk);
    const Bytes newDesc = OpaqueTag("mluc", 5);
    Bytes out;
    ASSERT_EQ(SerialiseProfile(profile, {{Sig("desc"), newDesc}}, &out), kOk);

    EXPECT_EQ(GetU32(out, 0), out.size());
    EXPECT_EQ(out.size() % 4, 0u);
    EXPECT_TRUE(std::equal(out.begin() + 4, out.begin() + 128, original.begin() + 4)) << "header changed";
    const auto table = ReadTagTable(out);
    ASSERT_EQ(table.size(), 6u);
    const char* order[] = {"B2A0", "desc", "rTRC", "gTRC", "bTRC", "A2B0"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].signature, SigText(order[i])) << i;
        EXPECT_EQ(table[i].offset % 4, 0u) << order[i];
        EXPECT_GE(table[i].offset, 132u + 12 * 6) << order[i];
        EXPECT_LE(uint64_t{table[i].offset} + table[i].size, out.size()) << order[i];
    }
    EXPECT_EQ(table[2].offset, table[3].offset);
    EXPECT_EQ(table[2].offset, table[4].offset);
    EXPECT_EQ(table[2].size, table[4].size);
    for (const char* sig : {"B2A0", "rTRC", "gTRC", "bTRC", "A2B0"}) {
        const uint32_t s = SigText(sig);
        EXPECT_EQ(TagData(out, s), TagData(original, s)) << sig;
    }
    EXPECT_EQ(TagData(out, Sig("desc")), newDesc);
    // Padding between blocks is zeros.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        const uint32_t end = table[i].offset + table[i].size;
        for (uint32_t at = end; at % 4 != 0; ++at)
            if (at < out.size()) {
                EXPECT_EQ(out[at], 0) << "after " << order[i];
            }
    }
}

TEST(SerialiseProfile, DuplicateEntriesBecomeOneAndAMissingTagIsAdded) {
    Bytes original = BuildProfile(4, {{"MHC2", OpaqueTag("MHC2", 4)}, {"wtpt", XyzTag(1, 1, 1)},
                                      {"MHC2", OpaqueTag("MHC2", 8)}});
    IccProfile profile;
    ASSERT_EQ(ParseProfile(original, &profile), kOk);
    Bytes out;
    ASSERT_EQ(SerialiseProfile(profile, {{Sig("MHC2"), OpaqueTag("MHC2", 20)}, {Sig("desc"), OpaqueTag("mluc", 3)}},
                               &out),
              kOk);
    const auto table = ReadTagTable(out);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].signature, Sig("MHC2"));
    EXPECT_EQ(table[1].signature, Sig("wtpt"));
    EXPECT_EQ(table[2].signature, Sig("desc"));
    EXPECT_EQ(TagData(out, Sig("MHC2")), OpaqueTag("MHC2", 20));
    EXPECT_EQ(TagData(out, Sig("wtpt")), XyzTag(1, 1, 1));
    EXPECT_EQ(GetU32(out, 0), out.size());
}

TEST(SerialiseProfile, TagCountIsBoundOnlyByTheFile) {
    // 1,025 entries sharing one block: more than any real profile holds, but
    // sound. Each added tag goes in, and the result parses again.
    std::vector<FixtureTag> tags;
    for (uint32_t i = 0; i < 1025; ++i)
        tags.push_back({"t" + std::to_string(10000 + i).substr(2), i == 0 ? OpaqueTag("text", 4) : Bytes{}, 0,
                        i == 0 ? -1 : 0});
    IccProfile profile;
    ASSERT_EQ(ParseProfile(BuildProfile(2, tags), &profile), kOk);
    Bytes out;
    ASSERT_EQ(SerialiseProfile(profile, {{Sig("desc"), OpaqueTag("desc", 3)}}, &out), kOk);
    IccProfile withDesc;
    ASSERT_EQ(ParseProfile(out, &withDesc), kOk);
    ASSERT_EQ(SerialiseProfile(withDesc, {{Sig("MHC2"), OpaqueTag("MHC2", 8)}}, &out), kOk);
    IccProfile reparsed;
    ASSERT_EQ(ParseProfile(out, &reparsed), kOk);
    EXPECT_EQ(reparsed.tags.size(), 1027u);
}

TEST(SerialiseProfile, ResultThatLeavesTooLittleRoomIsRefused) {
    IccProfile profile;
    ASSERT_EQ(ParseProfile(SmallProfile(), &profile), kOk);
    Bytes out = {1, 2, 3};
    Bytes fits;
    ASSERT_EQ(SerialiseProfile(profile, {{Sig("desc"), OpaqueTag("desc", 3)}}, &fits), kOk);
    EXPECT_EQ(SerialiseProfile(profile, {{Sig("desc"), OpaqueTag("desc", 3)}}, &out,
                               kMaxProfileSize - fits.size() + 1),
              kErrFileTooLarge);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    EXPECT_EQ(SerialiseProfile(profile, {{Sig("desc"), OpaqueTag("desc", 3)}}, &out, kMaxProfileSize - fits.size()),
              kOk);
}

TEST(SerialiseProfile, ProfileIdRecomputedWhenPresentAndLeftZeroOtherwise) {
    Bytes original = AwkwardProfile();
    IccProfile zeroId;
    ASSERT_EQ(ParseProfile(original, &zeroId), kOk);
    Bytes out;
    ASSERT_EQ(SerialiseProfile(zeroId, {{Sig("desc"), OpaqueTag("desc", 3)}}, &out), kOk);
    EXPECT_TRUE(std::all_of(out.begin() + 84, out.begin() + 100, [](uint8_t b) { return b == 0; }));

    original[90] = 0x77;  // a stale ID counts as "has an ID"
    IccProfile withId;
    ASSERT_EQ(ParseProfile(original, &withId), kOk);
    ASSERT_EQ(SerialiseProfile(withId, {{Sig("desc"), OpaqueTag("desc", 3)}}, &out), kOk);
    const Md5Digest id = ComputeProfileId(out);
    EXPECT_TRUE(std::equal(id.begin(), id.end(), out.begin() + 84));
    // Flags and rendering intent do not take part in the ID.
    Bytes changed = out;
    changed[47] ^= 1;
    changed[67] ^= 2;
    EXPECT_EQ(ComputeProfileId(changed), id);
    changed[20] ^= 1;
    EXPECT_NE(ComputeProfileId(changed), id);
}


TEST(ParseProfile, TakesOverTheReadBufferInsteadOfCopyingIt) {
    const Bytes original = AwkwardProfile();
    for (const std::size_t trailing : {std::size_t{0}, std::size_t{9}}) {
        ProfileBytes file(original.begin(), original.end());
        file.resize(file.size() + trailing);
        const uint8_t* buffer = file.data();
        IccProfile profile;
        ASSERT_EQ(ParseProfile(std::move(file), &profile), kOk);
        EXPECT_EQ(profile.bytes.data(), buffer) << "trailing " << trailing;
        EXPECT_EQ(profile.bytes.size(), original.size());
    }
}

// The ID over pieces is the ID over the joined bytes wherever the pieces
// are cut, the header's excluded fields included.
TEST(ProfileId, SameOverPiecesCutAnywhere) {
    Bytes bytes = AwkwardProfile();
    bytes[90] = 0x55;
    bytes[45] = 0x11;
    const Md5Digest whole = ComputeProfileId(bytes);
    const std::size_t cuts[] = {0, 1, 44, 46, 66, 85, 99, 127, 128, 129, bytes.size() - 1, bytes.size()};
    for (const std::size_t first : cuts)
        for (const std::size_t second : cuts) {
            if (second < first) continue;
            const kelvapi::platform::ByteSpan pieces[] = {{bytes.data(), first},
                                                          {bytes.data() + first, 0},
                                                          {bytes.data() + first, second - first},
                                                          {bytes.data() + second, bytes.size() - second}};
            EXPECT_EQ(ComputeProfileId(pieces, 4), whole) << "cut at " << first << " and " << second;
        }
}

}  // namespace
}  // namespace ravoprofyle::test
