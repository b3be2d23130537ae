// Arbitrary bytes as the file CheckIcmHeader is given: it reads them from a
// scratch file, never crashes, and accepts exactly the files whose 128-byte
// header is complete, carries "acsp" at byte 36 and declares (big-endian)
// the file's own length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvapi/common/status.h"
#include "kelvapi.h"
#include "scratch_file.h"

using kelvfuzz::Check;

namespace {

bool IsValidHeader(const uint8_t* data, std::size_t size) {
    if (size < 128) return false;
    if (std::memcmp(data + 36, "acsp", 4) != 0) return false;
    const uint64_t declared = (uint64_t{data[0]} << 24) | (uint64_t{data[1]} << 16) | (uint64_t{data[2]} << 8) | data[3];
    return declared == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = kelvfuzz::ScratchFolder("header_check") + "/profile.icm";
    kelvfuzz::WriteScratchFile(path, data, size);

    const int32_t status = CheckIcmHeader(path.c_str());
    if (IsValidHeader(data, size)) {
        Check(status == kelvapi::STATUS_OK, "a valid header is refused");
    } else {
        Check(status == kelvapi::ERR_PROFILE_HEADER, "an invalid header is not reported as ERR_PROFILE_HEADER");
    }
    // A check only reads.
    Check(kelvfuzz::ReadScratchFile(path) == std::vector<uint8_t>(data, data + size), "the checked file changed");
    return 0;
}
