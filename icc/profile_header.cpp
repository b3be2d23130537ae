#include "icc/profile_header.h"

#include <algorithm>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"

namespace kelvapi::icc {

const HeaderField kHeaderFields[kHeaderFieldCount] = {
    {"size", kSizeOffset, 4},
    {"preferred CMM", kCmmOffset, 4},
    {"version", kVersionOffset, 4},
    {"device class", kDeviceClassOffset, 4},
    {"colour space", kColourSpaceOffset, 4},
    {"PCS", kPcsOffset, 4},
    {"created", kDateOffset, 12},
    {"file signature", kSignatureOffset, 4},
    {"primary platform", kPlatformOffset, 4},
    {"flags", kFlagsOffset, 4},
    {"device manufacturer", kManufacturerOffset, 4},
    {"device model", kModelOffset, 4},
    {"device attributes", kAttributesOffset, 8},
    {"rendering intent", kRenderingIntentOffset, 4},
    {"PCS illuminant", kIlluminantOffset, 12},
    {"creator", kCreatorOffset, 4},
    {"profile ID", kProfileIdOffset, kProfileIdSize},
    {"reserved", kReservedOffset, kReservedSize},
};

namespace {

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

uint32_t U32At(const ByteReader& reader, std::size_t offset) {
    uint32_t value = 0;
    reader.U32(offset, &value);
    return value;
}

uint16_t U16At(const ByteReader& reader, std::size_t offset) {
    uint16_t value = 0;
    reader.U16(offset, &value);
    return value;
}

}  // namespace

bool DateTime::IsValid() const {
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    return hour < 24 && minute < 60 && second < 60;
}

double XyzNumber::X() const { return DecodeS15Fixed16(raw[0]); }
double XyzNumber::Y() const { return DecodeS15Fixed16(raw[1]); }
double XyzNumber::Z() const { return DecodeS15Fixed16(raw[2]); }

bool ProfileHeader::HasProfileId() const {
    return std::any_of(id.begin(), id.end(), [](uint8_t byte) { return byte != 0; });
}

bool ReadHeader(const uint8_t* data, std::size_t size, ProfileHeader* out) {
    if (size < kHeaderSize) return false;
    const ByteReader reader(data, kHeaderSize);
    ProfileHeader header{};
    header.size = U32At(reader, kSizeOffset);
    header.cmm = U32At(reader, kCmmOffset);
    header.version = {data[kVersionOffset], static_cast<uint8_t>(data[kVersionOffset + 1] >> 4),
                      static_cast<uint8_t>(data[kVersionOffset + 1] & 0x0F)};
    header.deviceClass = U32At(reader, kDeviceClassOffset);
    header.colourSpace = U32At(reader, kColourSpaceOffset);
    header.pcs = U32At(reader, kPcsOffset);
    header.created = {U16At(reader, kDateOffset),     U16At(reader, kDateOffset + 2), U16At(reader, kDateOffset + 4),
                      U16At(reader, kDateOffset + 6), U16At(reader, kDateOffset + 8), U16At(reader, kDateOffset + 10)};
    header.signature = U32At(reader, kSignatureOffset);
    header.platform = U32At(reader, kPlatformOffset);
    header.flags = U32At(reader, kFlagsOffset);
    header.manufacturer = U32At(reader, kManufacturerOffset);
    header.model = U32At(reader, kModelOffset);
    reader.U64(kAttributesOffset, &header.attributes);
    header.renderingIntent = U32At(reader, kRenderingIntentOffset);
    for (std::size_t i = 0; i < 3; ++i) reader.S32(kIlluminantOffset + 4 * i, &header.illuminant.raw[i]);
    header.creator = U32At(reader, kCreatorOffset);
    std::copy(data + kProfileIdOffset, data + kProfileIdOffset + kProfileIdSize, header.id.begin());
    std::copy(data + kReservedOffset, data + kReservedOffset + kReservedSize, header.reserved.begin());
    *out = header;
    return true;
}

const HeaderField* HeaderFieldAt(std::size_t offset) {
    for (const HeaderField& field : kHeaderFields)
        if (offset >= field.offset && offset < field.offset + field.size) return &field;
    return nullptr;
}

std::string SignatureText(uint32_t signature) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(signature >> (24 - 8 * i));
        if (byte >= 0x20 && byte <= 0x7E) text[i] = static_cast<char>(byte);
    }
    return text;
}

}  // namespace kelvapi::icc
