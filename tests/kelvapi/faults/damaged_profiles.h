// Profiles for the fault table: copies of installed profiles, damaged in one
// way each, and small made-up profiles with tags of the wrong type.
#pragma once

#include <string>

namespace kelvapi::test::faults {

// The bytes of an installed profile (relative to the icc folder); "" when
// it is not installed.
std::string InstalledProfile(const char* relative);

// Sound profiles: a version 2 one with a 'desc' description and a version 4
// one with 'mluc'.
std::string SoundV2();
std::string SoundV4();

// Damaged copies of SoundV2, one fault each.
std::string TruncatedHeader();    // 100 bytes, less than the header
std::string EmptyFile();          // 0 bytes
std::string TruncatedTagTable();  // cut inside the tag table, size field matching the cut file
std::string TagPastTheEnd();      // the last tag's size runs 100 bytes past the end
std::string WrongSignature();     // "ascp" at 36
std::string SizeOneMore();        // size field one more than the length
std::string SizeOneLess();        // size field one less than the length
std::string SizeLittleEndian();   // the right size, bytes in little-endian order
std::string HugeTagCount();       // tag count 0x7FFFFFFF
std::string OverlappingTags();    // the second tag's data lies inside the first's
std::string ZeroLengthTag();      // one tag of size 0
std::string FirstTagInHeader();   // SoundV4 whose first tag points into the header (offset 16)

// Sound, but unusual in scale: SoundV2 padded to 64 MiB + 1 bytes (more than
// an edit holds in memory), and SoundV2 with 1,025 tags.
std::string LargerThanAnEditHolds();
std::string ThousandAndOneTags();

// Made-up version 4 profiles with a 'desc' tag of 'XYZ ' type, and one
// whose MHC2 tag holds 'text' data.
std::string DescOfWrongType();
std::string Mhc2OfWrongType();

// Big-endian 32-bit field of a profile.
uint32_t FieldAt(const std::string& bytes, std::size_t offset);

}  // namespace kelvapi::test::faults
