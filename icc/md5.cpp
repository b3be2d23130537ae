#include "icc/md5.h"

#include <cstring>

namespace kelvapi::icc {
namespace {

// The 64 steps are written out: with the message word, the constant
// T[i] = floor(2^32 * |sin(i + 1)|) (RFC 1321, 3.4) and the rotation of each
// step fixed at compile time, the compiler keeps the state in registers and
// schedules the steps without any table or branch.

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Compilers turn this form into one load on little-endian machines.
inline uint32_t Word(const uint8_t* block, int index) {
    const uint8_t* p = block + 4 * index;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The round functions in the forms with the fewest operations: F and G
// select without a separate NOT.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

using RoundFunction = uint32_t (*)(uint32_t, uint32_t, uint32_t);

// The word and the constant are added first: they do not wait for b, the
// step before's result.
template <RoundFunction f>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant, int shift) {
    a += word + constant;
    a += f(b, c, d);
    a = b + RotateLeft(a, shift);
}

// G as (d & b) + (~d & c): the two halves share no bit, so adding them is
// the same as or-ing them, and the half without b is added before b is known.
template <>
inline void Step<G>(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant, int shift) {
    a += word + constant + (~d & c);
    a += d & b;
    a = b + RotateLeft(a, shift);
}

// Hashes `count` consecutive 64-byte blocks into state.
void HashBlocks(uint32_t state[4], const uint8_t* block, std::size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count != 0; --count, block += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        Step<F>(a, b, c, d, Word(block, 0), 0xd76aa478, 7);
        Step<F>(d, a, b, c, Word(block, 1), 0xe8c7b756, 12);
        Step<F>(c, d, a, b, Word(block, 2), 0x242070db, 17);
        Step<F>(b, c, d, a, Word(block, 3), 0xc1bdceee, 22);
        Step<F>(a, b, c, d, Word(block, 4), 0xf57c0faf, 7);
        Step<F>(d, a, b, c, Word(block, 5), 0x4787c62a, 12);
        Step<F>(c, d, a, b, Word(block, 6), 0xa8304613, 17);
        Step<F>(b, c, d, a, Word(block, 7), 0xfd469501, 22);
        Step<F>(a, b, c, d, Word(block, 8), 0x698098d8, 7);
        Step<F>(d, a, b, c, Word(block, 9), 0x8b44f7af, 12);
        Step<F>(c, d, a, b, Word(block, 10), 0xffff5bb1, 17);
        Step<F>(b, c, d, a, Word(block, 11), 0x895cd7be, 22);
        Step<F>(a, b, c, d, Word(block, 12), 0x6b901122, 7);
        Step<F>(d, a, b, c, Word(block, 13), 0xfd987193, 12);
        Step<F>(c, d, a, b, Word(block, 14), 0xa679438e, 17);
        Step<F>(b, c, d, a, Word(block, 15), 0x49b40821, 22);

        Step<G>(a, b, c, d, Word(block, 1), 0xf61e2562, 5);
        Step<G>(d, a, b, c, Word(block, 6), 0xc040b340, 9);
        Step<G>(c, d, a, b, Word(block, 11), 0x265e5a51, 14);
        Step<G>(b, c, d, a, Word(block, 0), 0xe9b6c7aa, 20);
        Step<G>(a, b, c, d, Word(block, 5), 0xd62f105d, 5);
        Step<G>(d, a, b, c, Word(block, 10), 0x02441453, 9);
        Step<G>(c, d, a, b, Word(block, 15), 0xd8a1e681, 14);
        Step<G>(b, c, d, a, Word(block, 4), 0xe7d3fbc8, 20);
        Step<G>(a, b, c, d, Word(block, 9), 0x21e1cde6, 5);
        Step<G>(d, a, b, c, Word(block, 14), 0xc33707d6, 9);
        Step<G>(c, d, a, b, Word(block, 3), 0xf4d50d87, 14);
        Step<G>(b, c, d, a, Word(block, 8), 0x455a14ed, 20);
        Step<G>(a, b, c, d, Word(block, 13), 0xa9e3e905, 5);
        Step<G>(d, a, b, c, Word(block, 2), 0xfcefa3f8, 9);
        Step<G>(c, d, a, b, Word(block, 7), 0x676f02d9, 14);
        Step<G>(b, c, d, a, Word(block, 12), 0x8d2a4c8a, 20);

        Step<H>(a, b, c, d, Word(block, 5), 0xfffa3942, 4);
        Step<H>(d, a, b, c, Word(block, 8), 0x8771f681, 11);
        Step<H>(c, d, a, b, Word(block, 11), 0x6d9d6122, 16);
        Step<H>(b, c, d, a, Word(block, 14), 0xfde5380c, 23);
        Step<H>(a, b, c, d, Word(block, 1), 0xa4beea44, 4);
        Step<H>(d, a, b, c, Word(block, 4), 0x4bdecfa9, 11);
        Step<H>(c, d, a, b, Word(block, 7), 0xf6bb4b60, 16);
        Step<H>(b, c, d, a, Word(block, 10), 0xbebfbc70, 23);
        Step<H>(a, b, c, d, Word(block, 13), 0x289b7ec6, 4);
        Step<H>(d, a, b, c, Word(block, 0), 0xeaa127fa, 11);
        Step<H>(c, d, a, b, Word(block, 3), 0xd4ef3085, 16);
        Step<H>(b, c, d, a, Word(block, 6), 0x04881d05, 23);
        Step<H>(a, b, c, d, Word(block, 9), 0xd9d4d039, 4);
        Step<H>(d, a, b, c, Word(block, 12), 0xe6db99e5, 11);
        Step<H>(c, d, a, b, Word(block, 15), 0x1fa27cf8, 16);
        Step<H>(b, c, d, a, Word(block, 2), 0xc4ac5665, 23);

        Step<I>(a, b, c, d, Word(block, 0), 0xf4292244, 6);
        Step<I>(d, a, b, c, Word(block, 7), 0x432aff97, 10);
        Step<I>(c, d, a, b, Word(block, 14), 0xab9423a7, 15);
        Step<I>(b, c, d, a, Word(block, 5), 0xfc93a039, 21);
        Step<I>(a, b, c, d, Word(block, 12), 0x655b59c3, 6);
        Step<I>(d, a, b, c, Word(block, 3), 0x8f0ccc92, 10);
        Step<I>(c, d, a, b, Word(block, 10), 0xffeff47d, 15);
        Step<I>(b, c, d, a, Word(block, 1), 0x85845dd1, 21);
        Step<I>(a, b, c, d, Word(block, 8), 0x6fa87e4f, 6);
        Step<I>(d, a, b, c, Word(block, 15), 0xfe2ce6e0, 10);
        Step<I>(c, d, a, b, Word(block, 6), 0xa3014314, 15);
        Step<I>(b, c, d, a, Word(block, 13), 0x4e0811a1, 21);
        Step<I>(a, b, c, d, Word(block, 4), 0xf7537e82, 6);
        Step<I>(d, a, b, c, Word(block, 11), 0xbd3af235, 10);
        Step<I>(c, d, a, b, Word(block, 2), 0x2ad7d2bb, 15);
        Step<I>(b, c, d, a, Word(block, 9), 0xeb86d391, 21);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, pending_{} {}

void Md5::Update(const uint8_t* data, std::size_t size) {
    length_ += size;
    if (pendingSize_ > 0) {
        const std::size_t take = size < 64 - pendingSize_ ? size : 64 - pendingSize_;
        std::memcpy(pending_ + pendingSize_, data, take);
        pendingSize_ += take;
        data += take;
        size -= take;
        if (pendingSize_ < 64) return;
        HashBlocks(state_, pending_, 1);
        pendingSize_ = 0;
    }
    if (size >= 64) {
        HashBlocks(state_, data, size / 64);
        data += size - size % 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(pending_, data, size);
        pendingSize_ = size;
    }
}

Md5Digest Md5::Finish() {
    // The pending bytes, one 0x80 byte, zeros up to 56 mod 64, then the bit
    // length little-endian: one or two last blocks, built once.
    uint8_t last[128] = {};
    std::memcpy(last, pending_, pendingSize_);
    last[pendingSize_] = 0x80;
    const std::size_t lastSize = pendingSize_ < 56 ? 64 : 128;
    const uint64_t bitLength = length_ * 8;
    for (int i = 0; i < 8; ++i) last[lastSize - 8 + i] = static_cast<uint8_t>(bitLength >> (8 * i));
    HashBlocks(state_, last, lastSize / 64);

    Md5Digest digest{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
    return digest;
}

Md5Digest ComputeMd5(const uint8_t* data, std::size_t size) {
    Md5 md5;
    md5.Update(data, size);
    return md5.Finish();
}

std::string HexText(const uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

std::string HexText(const Md5Digest& digest) { return HexText(digest.data(), digest.size()); }

}  // namespace kelvapi::icc
