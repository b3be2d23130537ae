// The MD5 against OpenSSL's on random data: every length around the block
// and padding boundaries, whole and fed in uneven pieces, and a few
// megabytes. OpenSSL is an independent implementation, used here only.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <vector>

#include "icc/md5.h"

namespace kelvapi::icc::test {
namespace {

Md5Digest OpenSslMd5(const uint8_t* data, std::size_t size) {
    Md5Digest digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr), 1);
    EXPECT_EQ(length, digest.size());
    return digest;
}

std::vector<uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Md5AgainstOpenSsl, EveryLengthFrom0To300WholeAndInPieces) {
    for (std::size_t size = 0; size <= 300; ++size) {
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<unsigned>(size) + 1);
        const Md5Digest expected = OpenSslMd5(bytes.data(), size);
        EXPECT_EQ(ComputeMd5(bytes.data(), size), expected) << size << " bytes";
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{65}}) {
            Md5 md5;
            for (std::size_t at = 0; at < size; at += piece) md5.Update(bytes.data() + at, std::min(piece, size - at));
            EXPECT_EQ(md5.Finish(), expected) << size << " bytes in pieces of " << piece;
        }
    }
}

TEST(Md5AgainstOpenSsl, AFewMegabytes) {
    for (const std::size_t size : {std::size_t{3} << 20, (std::size_t{4} << 20) + 37}) {
        const std::vector<uint8_t> bytes = RandomBytes(size, 99);
        const Md5Digest expected = OpenSslMd5(bytes.data(), size);
        EXPECT_EQ(ComputeMd5(bytes.data(), size), expected) << size << " bytes";
        Md5 md5;
        const std::size_t cut = 1000003;  // a pending part before the bulk of the blocks
        md5.Update(bytes.data(), cut);
        md5.Update(bytes.data() + cut, size - cut);
        EXPECT_EQ(md5.Finish(), expected) << size << " bytes cut at " << cut;
    }
}

}  // namespace
}  // namespace kelvapi::icc::test
