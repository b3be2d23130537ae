// The MD5's throughput beside OpenSSL's, run by hand (not a test: speed is
// never asserted). Hashes one random buffer with each, interleaved, and
// prints the median of the per-pair ratios. From the source root:
//   g++ -std=c++17 -O3 -DNDEBUG -I. tests/icc/md5_throughput.cpp icc/md5.cpp -lcrypto -o /tmp/md5_throughput
//   /tmp/md5_throughput [BYTES=4194304] [PAIRS=200]
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "icc/md5.h"

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : std::size_t{4} << 20;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 200;
    std::vector<uint8_t> data(size);
    std::mt19937 random(1);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());

    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs, ratios;
    for (int i = 0; i < pairs; ++i) {
        const auto t0 = Clock::now();
        const kelvapi::icc::Md5Digest digest = kelvapi::icc::ComputeMd5(data.data(), data.size());
        const auto t1 = Clock::now();
        unsigned char reference[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), reference, &length, EVP_md5(), nullptr);
        const auto t2 = Clock::now();
        if (!std::equal(digest.begin(), digest.end(), reference)) {
            std::puts("the digests differ");
            return 1;
        }
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double>(t2 - t1).count());
        ratios.push_back(theirs.back() / ours.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%zu bytes: ours %.3f ms (%.0f MB/s), OpenSSL %.3f ms (%.0f MB/s); throughput ours/OpenSSL %.3f "
                "(median of %d pairs)\n",
                size, median(ours) * 1e3, size / median(ours) / 1e6, median(theirs) * 1e3, size / median(theirs) / 1e6,
                median(ratios), pairs);
    return 0;
}
