#include "md5_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "reference_md5.h"
#include "icc/md5.h"

namespace kelvbench {

namespace {

struct Md5Size {
    const char* label;
    std::size_t bytes;
};
const Md5Size kMd5Sizes[] = {{"20KB", 20420}, {"4MB", std::size_t{4} << 20}, {"32MB", std::size_t{32} << 20}};

// Bytes that no compressor or cache line pattern favours.
std::shared_ptr<std::vector<uint8_t>> Buffer(std::size_t size) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (uint8_t& b : *bytes) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<uint8_t>(state >> 56);
    }
    return bytes;
}

std::string OursName(const Md5Size& size) { return std::string("md5/ours/") + size.label; }
std::string ReferenceName(const Md5Size& size) { return std::string("md5/reference/") + size.label; }

}  // namespace

std::vector<ExtraBenchmark> Md5Rows() {
    std::vector<ExtraBenchmark> rows;
    for (const Md5Size& size : kMd5Sizes) {
        const auto bytes = Buffer(size.bytes);
        const kelvapi::icc::Md5Digest ours = kelvapi::icc::ComputeMd5(bytes->data(), bytes->size());
        const ReferenceDigest reference = ReferenceMd5(bytes->data(), bytes->size());
        if (!std::equal(ours.begin(), ours.end(), reference.begin()))
            throw std::runtime_error(std::string("the two MD5s differ on ") + size.label);
        rows.push_back({OursName(size), nullptr, [bytes] {
                            volatile uint8_t first = kelvapi::icc::ComputeMd5(bytes->data(), bytes->size())[0];
                            (void)first;
                            return true;
                        }});
        rows.push_back({ReferenceName(size), nullptr, [bytes] {
                            volatile uint8_t first = ReferenceMd5(bytes->data(), bytes->size())[0];
                            (void)first;
                            return true;
                        }});
    }
    return rows;
}

void PrintMd5Table(const Timings& timings) {
    std::printf("\nmd5 (reference: %s)  %12s %12s %14s %14s %10s\n", ReferenceMd5Name(), "ours us", "ref us",
                "ours MB/s", "ref MB/s", "ours/ref");
    for (const Md5Size& size : kMd5Sizes) {
        const auto ours = timings.find(OursName(size));
        const auto reference = timings.find(ReferenceName(size));
        if (ours == timings.end() || reference == timings.end()) continue;
        const double mb = static_cast<double>(size.bytes) / 1e6;
        std::printf("md5/%-23s %12.1f %12.1f %14.0f %14.0f %10.2f\n", size.label, ours->second / 1000.0,
                    reference->second / 1000.0, mb / (ours->second / 1e9), mb / (reference->second / 1e9),
                    ours->second / reference->second);
    }
}

}  // namespace kelvbench
