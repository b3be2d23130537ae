// The 128-byte ICC profile header, every field decoded as it is stored.
// Reading checks nothing but the length: whether a field holds a sensible
// value (the 'acsp' signature, a real date) is for the caller to judge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "icc/md5.h"

namespace kelvapi::icc {

constexpr std::size_t kHeaderSize = 128;
constexpr uint32_t kProfileFileSignature = 0x61637370;  // 'acsp'

// Byte offsets of the header fields (ICC.1, 7.2).
constexpr std::size_t kSizeOffset = 0;
constexpr std::size_t kCmmOffset = 4;
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kDeviceClassOffset = 12;
constexpr std::size_t kColourSpaceOffset = 16;
constexpr std::size_t kPcsOffset = 20;
constexpr std::size_t kDateOffset = 24;
constexpr std::size_t kSignatureOffset = 36;
constexpr std::size_t kPlatformOffset = 40;
constexpr std::size_t kFlagsOffset = 44;
constexpr std::size_t kManufacturerOffset = 48;
constexpr std::size_t kModelOffset = 52;
constexpr std::size_t kAttributesOffset = 56;
constexpr std::size_t kRenderingIntentOffset = 64;
constexpr std::size_t kIlluminantOffset = 68;
constexpr std::size_t kCreatorOffset = 80;
constexpr std::size_t kProfileIdOffset = 84;
constexpr std::size_t kProfileIdSize = 16;
constexpr std::size_t kReservedOffset = 100;
constexpr std::size_t kReservedSize = 28;

// Byte 8 is the major version, byte 9 the minor (high nibble) and bug-fix
// (low nibble) versions.
struct ProfileVersion {
    uint8_t major;
    uint8_t minor;
    uint8_t bugFix;
};

// dateTimeNumber: six big-endian u16, as stored.
struct DateTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;

    // A real calendar date (Gregorian, leap years counted) and a time of day
    // from 00:00:00 to 23:59:59.
    bool IsValid() const;
};

// An XYZNumber: three s15Fixed16Numbers.
struct XyzNumber {
    std::array<int32_t, 3> raw;

    double X() const;
    double Y() const;
    double Z() const;
};

using ProfileId = Md5Digest;

struct ProfileHeader {
    uint32_t size;
    uint32_t cmm;
    ProfileVersion version;
    uint32_t deviceClass;
    uint32_t colourSpace;
    uint32_t pcs;
    DateTime created;
    uint32_t signature;  // 'acsp' in a profile
    uint32_t platform;
    uint32_t flags;
    uint32_t manufacturer;
    uint32_t model;
    uint64_t attributes;
    uint32_t renderingIntent;
    XyzNumber illuminant;
    uint32_t creator;
    ProfileId id;
    std::array<uint8_t, kReservedSize> reserved;

    // An all-zero ID means none was computed.
    bool HasProfileId() const;
};

// Fills *header from the first kHeaderSize bytes; false, leaving *header
// alone, when there are fewer.
bool ReadHeader(const uint8_t* data, std::size_t size, ProfileHeader* header);

// One named field of the header: where it lies, for showing a field or
// naming the one in which two headers differ. The fields cover bytes 0-127
// without gap, in order.
struct HeaderField {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

constexpr std::size_t kHeaderFieldCount = 18;
extern const HeaderField kHeaderFields[kHeaderFieldCount];

// The field that holds byte `offset` of the header, or null past it.
const HeaderField* HeaderFieldAt(std::size_t offset);

// A signature's four characters, each byte outside printable ASCII as '?'.
std::string SignatureText(uint32_t signature);

// Common data colour space signatures.
constexpr uint32_t kRgbColourSpace = 0x52474220;   // 'RGB '
constexpr uint32_t kGrayColourSpace = 0x47524159;  // 'GRAY'
constexpr uint32_t kCmykColourSpace = 0x434D594B;  // 'CMYK'

}  // namespace kelvapi::icc
