// The ICC profile header check: a file looks like a profile when its 128-byte
// header is complete, carries the "acsp" signature and declares the file's
// own length. The export CheckIcmHeader (kelvapi.h) runs it for the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvapi {

constexpr std::size_t kIccHeaderSize = 128;

// 0 when the header passes; ERR_FILE_ACCESS when the file cannot be opened;
// ERR_PROFILE_HEADER when it is not a valid ICC header. Logs one line on
// each failure and nothing on success.
int32_t CheckIcmHeaderFile(const char* path);
// The same check of a file already read whole into `bytes` (`path` only
// names it in the log).
int32_t CheckIcmHeaderBytes(const char* path, const uint8_t* bytes, std::size_t size);

}  // namespace kelvapi
