#include "kelvapi/gamut/icm_header_check.h"

#include <cstring>

#include "kelvapi/common/export_guard.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/profile_path.h"
#include "kelvapi.h"
#include "platform/regular_file.h"

namespace kelvapi {

namespace {

constexpr std::size_t kSignatureOffset = 36;
constexpr char kSignature[4] = {'a', 'c', 's', 'p'};

uint64_t DeclaredSize(const unsigned char* header) {
    return (static_cast<uint64_t>(header[0]) << 24) | (static_cast<uint64_t>(header[1]) << 16) |
           (static_cast<uint64_t>(header[2]) << 8) | static_cast<uint64_t>(header[3]);
}

// Up to kIccHeaderSize bytes from the start of the file.
std::size_t ReadHeader(const platform::RegularFile& file, unsigned char (&header)[kIccHeaderSize]) {
    std::size_t done = 0;
    while (done < kIccHeaderSize) {
        std::size_t got = 0;
        if (!file.ReadAt(done, header + done, kIccHeaderSize - done, &got) || got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

namespace {

// The judgement itself, on the first `got` bytes of a file of `actual` bytes
// (-1 when its size could not be told).
int32_t JudgeHeader(const char* path, const unsigned char* header, std::size_t got, long long actual) {
    if (got < kIccHeaderSize) {
        LogF("[%s] File is too small to be a valid ICC profile.\n", path);
        return ERR_PROFILE_HEADER;
    }

    if (std::memcmp(header + kSignatureOffset, kSignature, sizeof(kSignature)) != 0) {
        LogF("[%s] Invalid ICC signature. The file is not a valid ICC profile.\n", path);
        return ERR_PROFILE_HEADER;
    }

    const uint64_t declared = DeclaredSize(header);
    if (actual < 0 || declared != static_cast<uint64_t>(actual)) {
        // Both sizes as 64-bit numbers: a declared size above 2^31 or a file
        // beyond 2 GB is shown as it is, not wrapped.
        LogF("Declared file size [%lld] does not match actual file size [%lld].\n",
             static_cast<long long>(declared), actual);
        return ERR_PROFILE_HEADER;
    }
    return STATUS_OK;
}

}  // namespace

int32_t CheckIcmHeaderFile(const char* path) {
    // The existence test's open is the one the header is read through: a
    // second open could only fail for a file removed in between, and would
    // cost every check another open.
    platform::RegularFile file;
    if (!OpenForReading(path, &file)) {
        LogF("Open file failed with path [%s]\n", PrintablePath(path));
        return ERR_FILE_ACCESS;
    }
    unsigned char header[kIccHeaderSize] = {};
    const std::size_t got = ReadHeader(file, header);
    uint64_t length = 0;
    const long long actual = file.SizeAtOpen(&length) ? static_cast<long long>(length) : -1;
    return JudgeHeader(path, header, got, actual);
}

int32_t CheckIcmHeaderBytes(const char* path, const uint8_t* bytes, std::size_t size) {
    return JudgeHeader(path, bytes, size, static_cast<long long>(size));
}

}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL CheckIcmHeader(const char* path) {
    return kelvapi::GuardExport([&]() -> int32_t {
        // The export alone starts no new log, so a host that only checks
        // headers would grow it without end.
        const kelvapi::LogBoundForCall bounded(kelvapi::kLogBound);
        return kelvapi::CheckIcmHeaderFile(path);
    });
}
