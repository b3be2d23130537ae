#include "icc/byte_order.h"

#include <stdexcept>

namespace kelvapi::icc {

bool ByteReader::U8(uint64_t offset, uint8_t* out) const {
    if (!Contains(offset, 1)) return false;
    *out = data_[offset];
    return true;
}

bool ByteReader::U16(uint64_t offset, uint16_t* out) const {
    if (!Contains(offset, 2)) return false;
    const uint8_t* p = data_ + offset;
    *out = static_cast<uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool ByteReader::U32(uint64_t offset, uint32_t* out) const {
    if (!Contains(offset, 4)) return false;
    const uint8_t* p = data_ + offset;
    *out = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    return true;
}

bool ByteReader::S32(uint64_t offset, int32_t* out) const {
    uint32_t raw = 0;
    if (!U32(offset, &raw)) return false;
    // Two's complement without relying on implementation-defined conversion.
    *out = raw <= 0x7FFFFFFFu ? static_cast<int32_t>(raw)
                              : -static_cast<int32_t>(~raw) - 1;
    return true;
}

bool ByteReader::U64(uint64_t offset, uint64_t* out) const {
    uint32_t high = 0;
    uint32_t low = 0;
    if (!U32(offset, &high) || !U32(offset + 4, &low)) return false;
    *out = (uint64_t{high} << 32) | low;
    return true;
}

void ByteWriter::U16(uint16_t value) {
    out_->push_back(static_cast<uint8_t>(value >> 8));
    out_->push_back(static_cast<uint8_t>(value));
}

void ByteWriter::U32(uint32_t value) {
    out_->push_back(static_cast<uint8_t>(value >> 24));
    out_->push_back(static_cast<uint8_t>(value >> 16));
    out_->push_back(static_cast<uint8_t>(value >> 8));
    out_->push_back(static_cast<uint8_t>(value));
}

void ByteWriter::Signature(const char (&four)[5]) { U32(FourCC(four)); }

void PutU32At(std::vector<uint8_t>* bytes, std::size_t offset, uint32_t value) {
    if (offset > bytes->size() || bytes->size() - offset < 4) throw std::out_of_range("PutU32At");
    (*bytes)[offset] = static_cast<uint8_t>(value >> 24);
    (*bytes)[offset + 1] = static_cast<uint8_t>(value >> 16);
    (*bytes)[offset + 2] = static_cast<uint8_t>(value >> 8);
    (*bytes)[offset + 3] = static_cast<uint8_t>(value);
}

}  // namespace kelvapi::icc
