// The shared ICC layer on its own: number encoding, MD5, the header, the
// tag table's bounds and the profile ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "icc/byte_order.h"
#include "icc/md5.h"
#include "icc/profile_header.h"
#include "icc/profile_id.h"
#include "icc/s15fixed16.h"
#include "icc/tag_table.h"

namespace kelvapi::icc::test {
namespace {

using Bytes = std::vector<uint8_t>;

void SetU32(Bytes* bytes, std::size_t offset, uint32_t value) { PutU32At(bytes, offset, value); }

// ---- s15Fixed16 ----------------------------------------------------------

struct S15Case {
    const char* name;
    double value;
    bool ok;
    uint32_t bits;
};

TEST(S15Fixed16, EncoderTable) {
    const double unit = 1.0 / 65536.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const S15Case cases[] = {
        {"0.1", 0.1, true, 0x0000199A},
        {"0.1f as float", static_cast<double>(0.1f), true, 0x0000199A},
        {"-0.5", -0.5, true, 0xFFFF8000},
        {"1", 1.0, true, 0x00010000},
        {"zero", 0.0, true, 0x00000000},
        {"negative zero", -0.0, true, 0x00000000},
        {"half unit up", 0.5 * unit, true, 0x00000001},
        {"half unit down", -0.5 * unit, true, 0xFFFFFFFF},
        {"1.5 units", 1.5 * unit, true, 0x00000002},
        {"2.5 units away from zero, not to even", 2.5 * unit, true, 0x00000003},
        {"-2.5 units", -2.5 * unit, true, 0xFFFFFFFD},
        {"just below a half", 0.4999 * unit, true, 0x00000000},
        {"largest", 2147483647.0 * unit, true, 0x7FFFFFFF},
        {"smallest", -32768.0, true, 0x80000000},
        {"-32768 - 0.4 unit rounds in", -32768.0 - 0.4 * unit, true, 0x80000000},
        {"32768", 32768.0, false, 0},
        {"largest + half unit rounds out", 2147483647.5 * unit, false, 0},
        {"-32768 - half unit rounds out", -32768.0 - 0.5 * unit, false, 0},
        {"1e10", 1e10, false, 0},
        {"NaN", nan, false, 0},
        {"+inf", inf, false, 0},
        {"-inf", -inf, false, 0},
    };
    for (const S15Case& c : cases) {
        int32_t out = 0x5A5A5A5A;
        EXPECT_EQ(EncodeS15Fixed16(c.value, &out), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(static_cast<uint32_t>(out), c.bits) << c.name;
        else
            EXPECT_EQ(out, 0x5A5A5A5A) << c.name << ": output written on failure";
    }
}

// ---- MD5 -----------------------------------------------------------------

TEST(Md5, Rfc1321TestSuite) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.input.data());
        EXPECT_EQ(HexText(ComputeMd5(data, c.input.size())), c.digest) << '"' << c.input << '"';
        // Fed in uneven pieces across the 64-byte block boundaries.
        Md5 md5;
        for (std::size_t at = 0; at < c.input.size(); at += 13)
            md5.Update(data + at, std::min<std::size_t>(13, c.input.size() - at));
        EXPECT_EQ(HexText(md5.Finish()), c.digest) << "in pieces: \"" << c.input << '"';
    }
}

// ---- Header ----------------------------------------------------------------

// A header whose every field holds a value of its own, and a table of
// `tags` entries left zero.
Bytes DistinctHeader(uint32_t tags = 0) {
    Bytes bytes(kFirstTagEntryOffset + tags * kTagEntrySize, 0);
    for (std::size_t i = 0; i < kHeaderSize; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    SetU32(&bytes, kSizeOffset, static_cast<uint32_t>(bytes.size()));
    SetU32(&bytes, kSignatureOffset, kProfileFileSignature);
    SetU32(&bytes, kTagCountOffset, tags);
    return bytes;
}

TEST(ProfileHeader, EveryFieldReadAsStored) {
    Bytes bytes = DistinctHeader();
    bytes[8] = 4;
    bytes[9] = 0x30;
    const uint16_t date[6] = {2026, 12, 31, 23, 59, 58};
    for (int i = 0; i < 6; ++i) {
        bytes[kDateOffset + 2 * i] = static_cast<uint8_t>(date[i] >> 8);
        bytes[kDateOffset + 2 * i + 1] = static_cast<uint8_t>(date[i]);
    }
    SetU32(&bytes, kIlluminantOffset, 0x0000F6D6);
    SetU32(&bytes, kIlluminantOffset + 4, 0x00010000);
    SetU32(&bytes, kIlluminantOffset + 8, 0xFFFF8000);

    ProfileHeader header{};
    ASSERT_TRUE(ReadHeader(bytes.data(), bytes.size(), &header));
    EXPECT_EQ(header.size, bytes.size());
    EXPECT_EQ(header.cmm, 0x05060708u);
    EXPECT_EQ(header.version.major, 4);
    EXPECT_EQ(header.version.minor, 3);
    EXPECT_EQ(header.version.bugFix, 0);
    EXPECT_EQ(header.deviceClass, 0x0D0E0F10u);
    EXPECT_EQ(header.colourSpace, 0x11121314u);
    EXPECT_EQ(header.pcs, 0x15161718u);
    EXPECT_EQ(header.created.year, 2026);
    EXPECT_EQ(header.created.second, 58);
    EXPECT_TRUE(header.created.IsValid());
    EXPECT_EQ(header.signature, kProfileFileSignature);
    EXPECT_EQ(header.platform, 0x292A2B2Cu);
    EXPECT_EQ(header.flags, 0x2D2E2F30u);
    EXPECT_EQ(header.manufacturer, 0x31323334u);
    EXPECT_EQ(header.model, 0x35363738u);
    EXPECT_EQ(header.attributes, 0x393A3B3C3D3E3F40u);
    EXPECT_EQ(header.renderingIntent, 0x41424344u);
    EXPECT_NEAR(header.illuminant.X(), 0.9642, 1e-4);
    EXPECT_EQ(header.illuminant.Y(), 1.0);
    EXPECT_EQ(header.illuminant.Z(), -0.5);
    EXPECT_EQ(header.creator, 0x51525354u);
    EXPECT_EQ(header.id[0], 85);
    EXPECT_EQ(header.id[15], 100);
    EXPECT_TRUE(header.HasProfileId());
    EXPECT_EQ(header.reserved[0], 101);
    EXPECT_EQ(header.reserved[27], 128);

    EXPECT_FALSE(ReadHeader(bytes.data(), kHeaderSize - 1, &header));
}

TEST(ProfileHeader, FieldsCoverTheHeaderInOrderAndNameEveryByte) {
    std::size_t next = 0;
    for (const HeaderField& field : kHeaderFields) {
        EXPECT_EQ(field.offset, next) << field.name;
        next = field.offset + field.size;
    }
    EXPECT_EQ(next, kHeaderSize);
    EXPECT_STREQ(HeaderFieldAt(64)->name, "rendering intent");
    EXPECT_STREQ(HeaderFieldAt(99)->name, "profile ID");
    EXPECT_EQ(HeaderFieldAt(kHeaderSize), nullptr);
    EXPECT_EQ(SignatureText(0x6D6E7472), "mntr");
    EXPECT_EQ(SignatureText(0x41000A7F), "A???");
}

TEST(ProfileHeader, DateValidity) {
    const struct {
        DateTime date;
        bool valid;
    } cases[] = {
        {{2026, 12, 31, 23, 59, 59}, true},
        {{2024, 2, 29, 0, 0, 0}, true},
        {{2000, 2, 29, 0, 0, 0}, true},
        {{1900, 2, 29, 0, 0, 0}, false},
        {{2023, 2, 29, 0, 0, 0}, false},
        {{2026, 4, 31, 0, 0, 0}, false},
        {{2026, 0, 1, 0, 0, 0}, false},
        {{2026, 13, 1, 0, 0, 0}, false},
        {{2026, 1, 0, 0, 0, 0}, false},
        {{2026, 1, 1, 24, 0, 0}, false},
        {{2026, 1, 1, 0, 60, 0}, false},
        {{2026, 1, 1, 0, 0, 60}, false},
        {{2560, 4299, 6, 112, 29490, 29444}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.date.IsValid(), c.valid) << c.date.year << "-" << c.date.month << "-" << c.date.day << " "
                                             << c.date.hour << ":" << c.date.minute << ":" << c.date.second;
}

// ---- Layout and tag table -----------------------------------------------------

TEST(ProfileLayout, ChecksInOrder) {
    const struct {
        const char* name;
        void (*damage)(Bytes*);
        LayoutProblem expected;
    } cases[] = {
        {"sound, two entries", [](Bytes*) {}, LayoutProblem::kNone},
        {"shorter than header and count", [](Bytes* b) { b->resize(kFirstTagEntryOffset - 1); },
         LayoutProblem::kShorterThanHeader},
        {"no acsp", [](Bytes* b) { (*b)[kSignatureOffset] = 'x'; }, LayoutProblem::kNoFileSignature},
        {"declared size past the file", [](Bytes* b) { SetU32(b, 0, static_cast<uint32_t>(b->size() + 1)); },
         LayoutProblem::kDeclaredSizePastFile},
        {"declared size inside the tag count", [](Bytes* b) { SetU32(b, 0, 131); },
         LayoutProblem::kDeclaredSizeTooSmall},
        {"table past the declared size", [](Bytes* b) { SetU32(b, kTagCountOffset, 3); },
         LayoutProblem::kTableRunsPastProfile},
        {"a count that wraps 32 bits when multiplied", [](Bytes* b) { SetU32(b, kTagCountOffset, 0x40000000); },
         LayoutProblem::kTableRunsPastProfile},
        {"trailing bytes after the declared size", [](Bytes* b) { b->resize(b->size() + 7); }, LayoutProblem::kNone},
    };
    for (const auto& c : cases) {
        Bytes bytes = DistinctHeader(2);
        c.damage(&bytes);
        ProfileLayout layout;
        EXPECT_EQ(ReadLayout(bytes.data(), bytes.size(), bytes.size(), &layout), c.expected) << c.name;
    }
    // The layout is there for a reader even when the declared size is wrong.
    Bytes bytes = DistinctHeader(2);
    SetU32(&bytes, 0, 1000);
    ProfileLayout layout;
    ASSERT_EQ(ReadLayout(bytes.data(), bytes.size(), bytes.size(), &layout), LayoutProblem::kDeclaredSizePastFile);
    EXPECT_EQ(layout.declaredSize, 1000u);
    EXPECT_EQ(layout.tagCount, 2u);
    EXPECT_EQ(layout.tableEnd, kFirstTagEntryOffset + 2 * kTagEntrySize);
}

TEST(TagTable, PlacementOfEachEntry) {
    const uint64_t tableEnd = 156;  // two entries
    const uint64_t end = 400;
    const struct {
        const char* name;
        TagEntry tag;
        TagPlacement expected;
    } cases[] = {
        {"inside", {0x64657363, 156, 244}, TagPlacement::kInside},
        {"empty at the very end", {0x64657363, 400, 0}, TagPlacement::kInside},
        {"unaligned", {0x64657363, 157, 3}, TagPlacement::kInside},
        {"at offset 0", {0x64657363, 0, 20}, TagPlacement::kInHeader},
        {"at the tag count", {0x64657363, 128, 20}, TagPlacement::kInTagTable},
        {"inside the table", {0x64657363, 150, 20}, TagPlacement::kInTagTable},
        {"one byte past the end", {0x64657363, 156, 245}, TagPlacement::kPastEnd},
        {"starts past the end", {0x64657363, 5000, 4}, TagPlacement::kPastEnd},
        {"offset plus size wraps 32 bits", {0x64657363, 0xFFFFFFF0u, 0x20}, TagPlacement::kPastEnd},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceTag(c.tag, tableEnd, end), c.expected) << c.name;
}

TEST(TagTable, ReadsEveryEntryThereIsAndPlacesItAgainstTheShorterEnd) {
    Bytes bytes = DistinctHeader(3);
    const std::size_t dataAt = bytes.size();
    bytes.resize(dataAt + 16, 0);
    SetU32(&bytes, 0, static_cast<uint32_t>(bytes.size()));
    const uint32_t entries[3][3] = {{0x77747074, static_cast<uint32_t>(dataAt), 16},
                                    {0x62697473, static_cast<uint32_t>(dataAt), 8},  // shares the block
                                    {0x44657644, static_cast<uint32_t>(dataAt + 8), 3000}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) SetU32(&bytes, kFirstTagEntryOffset + 12 * i + 4 * j, entries[i][j]);
    ProfileLayout layout;
    ASSERT_EQ(ReadLayout(bytes.data(), bytes.size(), bytes.size(), &layout), LayoutProblem::kNone);
    const std::vector<PlacedTag> table = ReadTagTable(bytes.data(), bytes.size(), layout);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].entry.signature, 0x77747074u);
    EXPECT_EQ(table[0].placement, TagPlacement::kInside);
    EXPECT_EQ(table[1].placement, TagPlacement::kInside);
    EXPECT_EQ(table[2].entry.size, 3000u);
    EXPECT_EQ(table[2].placement, TagPlacement::kPastEnd);
    EXPECT_STREQ(TagPlacementText(table[2].placement), "runs past the end of the profile");

    // A table cut by the end of the bytes gives the entries that are there.
    EXPECT_EQ(ReadTagTable(bytes.data(), kFirstTagEntryOffset + 2 * kTagEntrySize + 5, layout).size(), 2u);
}

// ---- Profile ID ---------------------------------------------------------------

TEST(ProfileId, ExcludesFlagsIntentAndIdAndIsTheSameOverAnyPieces) {
    Bytes bytes = DistinctHeader(0);
    bytes.resize(300);
    for (std::size_t i = kHeaderSize; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    Bytes zeroed = bytes;
    std::fill(zeroed.begin() + 44, zeroed.begin() + 48, 0);
    std::fill(zeroed.begin() + 64, zeroed.begin() + 68, 0);
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    const ProfileId expected = ComputeMd5(zeroed.data(), zeroed.size());
    EXPECT_EQ(ComputeProfileId(bytes.data(), bytes.size()), expected);
    EXPECT_EQ(bytes[45], 46) << "the input is not changed";

    for (std::size_t first = 0; first <= 140; first += 7)
        for (std::size_t second : {first, first + 1, std::size_t{129}, std::size_t{299}}) {
            if (second < first) continue;
            ProfileIdHasher hasher;
            hasher.Update(bytes.data(), first);
            hasher.Update(bytes.data() + first, second - first);
            hasher.Update(bytes.data() + second, bytes.size() - second);
            EXPECT_EQ(hasher.Finish(), expected) << "cut at " << first << " and " << second;
        }

    // A profile that ends inside its header: the fields it reaches are zeroed.
    const std::size_t shortSize = 70;
    Bytes shortZeroed(bytes.begin(), bytes.begin() + shortSize);
    std::fill(shortZeroed.begin() + 44, shortZeroed.begin() + 48, 0);
    std::fill(shortZeroed.begin() + 64, shortZeroed.begin() + 68, 0);
    EXPECT_EQ(ComputeProfileId(bytes.data(), shortSize), ComputeMd5(shortZeroed.data(), shortSize));
}

}  // namespace
}  // namespace kelvapi::icc::test
