// Big-endian access to ICC data. Every read is checked against the end of
// the buffer; a read that would cross it fails instead of touching memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvapi::icc {

class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    std::size_t size() const { return size_; }

    // True when `count` bytes starting at `offset` lie inside the buffer.
    bool Contains(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    bool U8(uint64_t offset, uint8_t* out) const;
    bool U16(uint64_t offset, uint16_t* out) const;
    bool U32(uint64_t offset, uint32_t* out) const;
    bool S32(uint64_t offset, int32_t* out) const;
    bool U64(uint64_t offset, uint64_t* out) const;

private:
    const uint8_t* data_;
    std::size_t size_;
};

// Appends big-endian values to a growing buffer.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}

    void U8(uint8_t value) { out_->push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void S32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Signature(const char (&four)[5]);
    void Zeros(std::size_t count) { out_->insert(out_->end(), count, 0); }
    void Bytes(const uint8_t* data, std::size_t count) { out_->insert(out_->end(), data, data + count); }
    // Pads with zeros up to the next multiple of four.
    void AlignTo4() { Zeros((4 - out_->size() % 4) % 4); }

private:
    std::vector<uint8_t>* out_;
};

// Stores a big-endian u32 at a fixed position of an existing buffer.
void PutU32At(std::vector<uint8_t>* bytes, std::size_t offset, uint32_t value);

constexpr uint32_t FourCC(const char (&four)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(four[3]));
}

}  // namespace kelvapi::icc
