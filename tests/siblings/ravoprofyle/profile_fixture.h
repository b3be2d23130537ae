// Small hand-made ICC profiles for the tests, and a reader of the tag table
// that is independent of the library's own parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravoprofyle::test {

using Bytes = std::vector<uint8_t>;

uint32_t Sig(const char (&four)[5]);
uint32_t SigText(const std::string& text);  // padded with spaces
uint32_t GetU32(const Bytes& bytes, std::size_t offset);
void SetU32(Bytes* bytes, std::size_t offset, uint32_t value);

struct FixtureTag {
    std::string signature;
    Bytes data;               // written at `offset`
    uint32_t offset = 0;      // 0: placed after the previous tag, aligned to 4
    int shareWith = -1;       // index of an earlier tag whose block this entry reuses
};

// Header (version major.minor, display class, RGB, 'acsp'), the tag table and
// the data. The size field is the real length; the profile ID is zero.
Bytes BuildProfile(uint8_t majorVersion, const std::vector<FixtureTag>& tags);

// An XYZType tag.
Bytes XyzTag(double x, double y, double z);
// Type signature, 4 reserved bytes, then `payload` bytes counting 0,1,2...
Bytes OpaqueTag(const char (&type)[5], std::size_t payload);

// An MHC2 tag as a calibration tool writes one: `entries`-entry LUTs that
// are not the identity (a different curve per channel), the luminances
// given, a matrix of recognisable values; the matrix after the LUTs when
// `matrixLast`.
Bytes CalibratedMhc2Tag(uint32_t entries, double minimum, double peak, bool matrixLast = false);

// Sets the data colour space (header bytes 16-19), e.g. "CMYK", "GRAY".
void SetColourSpace(Bytes* profile, const char (&space)[5]);

// Appends table entries whose data lies past the end of `profile` (the
// declared size and the data stay; the table grows): for each signature an
// entry starting at `startAfterEnd` bytes past the end, `size` bytes long.
// The existing entries' offsets are moved by the table's growth.
void AddEntriesPastTheEnd(Bytes* profile, const std::vector<std::string>& signatures, uint32_t startAfterEnd,
                          uint32_t size);

struct TableEntry {
    uint32_t signature;
    uint32_t offset;
    uint32_t size;
};
std::vector<TableEntry> ReadTagTable(const Bytes& profile);
int CountTags(const std::vector<TableEntry>& table, uint32_t signature);
// The data of the first entry with `signature`; empty when there is none.
Bytes TagData(const Bytes& profile, uint32_t signature);

}  // namespace ravoprofyle::test
