// The ICC profile ID: the MD5 of the profile with the flags (bytes 44-47),
// the rendering intent (64-67) and the ID itself (84-99) read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "icc/md5.h"
#include "icc/profile_header.h"

namespace kelvapi::icc {

// Hashes a profile given in pieces of any size, one after the other; the
// header may be split anywhere. Only the header is copied (to zero its three
// fields); every later byte is hashed where it lies.
class ProfileIdHasher {
public:
    void Update(const uint8_t* data, std::size_t size);
    // A profile shorter than its header is hashed as it is, with whatever
    // of the three fields it holds zeroed.
    ProfileId Finish();

private:
    void HashHeader();

    Md5 md5_;
    uint8_t header_[kHeaderSize] = {};
    std::size_t headerBytes_ = 0;
    bool headerHashed_ = false;
};

// The ID of the `size` bytes at `profile`; pass the declared size (or what
// is there of it), not a file's trailing bytes.
ProfileId ComputeProfileId(const uint8_t* profile, std::size_t size);

}  // namespace kelvapi::icc
