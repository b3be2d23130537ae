// Encoders of the tag data this library writes, each returning the tag's
// bytes from its type signature on, without the padding to four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

// Version 2 textDescriptionType: the ASCII part (non-ASCII as '?'), the
// Unicode part in UTF-16BE and an empty ScriptCode part.
std::vector<uint8_t> EncodeTextDescription(const std::u16string& text);

// Version 4 multiLocalizedUnicodeType with the single record en-US.
std::vector<uint8_t> EncodeMultiLocalizedUnicode(const std::u16string& text);

// The values of an MHC2 tag: a 3x4 row-major matrix and the luminance
// range in cd/m2.
struct Mhc2Values {
    float matrix[3][4];
    double minLuminance;
    double peakLuminance;
};

constexpr uint32_t kMhc2LutEntries = 2;  // identity LUT (0.0, 1.0)
constexpr uint32_t kMhc2MatrixOffset = 36;
constexpr uint32_t kMhc2FirstLutOffset = 84;
constexpr uint32_t kMhc2LutSize = 8 + 4 * kMhc2LutEntries;
constexpr uint32_t kMhc2TagSize = 108 + 12 * kMhc2LutEntries;

// An MHC2 tag's values as stored, s15Fixed16Numbers: the minimum and peak
// luminance and the 3x4 matrix, row after row.
struct Mhc2Stored {
    int32_t minimum;
    int32_t peak;
    int32_t matrix[12];
};

// The MHC2 tag of `stored` with three LUTs of `entries` values each, given
// channel after channel in `luts` (3 x `entries` s15Fixed16Numbers): the
// fixed part, the matrix right after it, then the LUTs.
std::vector<uint8_t> WriteMhc2Tag(const Mhc2Stored& stored, uint32_t entries, const int32_t* luts);

// The MHC2 tag with three identity LUTs. kErrValueOutOfRange when a value is
// not finite or does not fit an s15Fixed16Number; *out is then untouched.
Status EncodeMhc2(const Mhc2Values& values, std::vector<uint8_t>* out);

// Where the 48 matrix bytes of the MHC2 tag data `tag` (`size` bytes from
// the type signature on) lie. False for data this library cannot read as
// MHC2: another type, shorter than the fixed part, or a matrix that starts
// inside the fixed part or ends past the data.
bool LocateMhc2Matrix(const uint8_t* tag, std::size_t size, std::size_t* matrixOffset);

// A copy of the readable MHC2 tag data `tag` with only its matrix replaced:
// the LUTs, whatever their size, the luminances and every other byte stay.
// kErrValueOutOfRange as EncodeMhc2; *out is then untouched.
Status ReplaceMhc2Matrix(const uint8_t* tag, std::size_t size, std::size_t matrixOffset,
                         const float (&matrix)[3][4], std::vector<uint8_t>* out);

}  // namespace ravoprofyle
