// MD5 message digest (RFC 1321), used for the ICC profile ID.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvapi::icc {

using Md5Digest = std::array<uint8_t, 16>;

// Whole 64-byte blocks are hashed straight from the caller's buffer; only a
// block split across two Update calls is gathered in `pending_`.
class Md5 {
public:
    Md5();
    void Update(const uint8_t* data, std::size_t size);
    Md5Digest Finish();

private:
    uint32_t state_[4];
    uint64_t length_ = 0;  // bytes seen so far
    uint8_t pending_[64];
    std::size_t pendingSize_ = 0;
};

Md5Digest ComputeMd5(const uint8_t* data, std::size_t size);

// Lower-case hex digits, two per byte: a digest or a profile ID as people read it.
std::string HexText(const uint8_t* bytes, std::size_t count);
std::string HexText(const Md5Digest& digest);

}  // namespace kelvapi::icc
