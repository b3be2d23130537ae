#include "kelvapi/gamut/profile_path.h"

#include "platform/regular_file.h"

namespace kelvapi {

const char* PrintablePath(const char* path) { return path != nullptr ? path : "(null)"; }

bool CanOpenForReading(const char* path) {
    platform::RegularFile file;
    return OpenForReading(path, &file);
}

bool OpenForReading(const char* path, platform::RegularFile* file) {
    // Shared with other readers and writers, so a profile in use elsewhere
    // can be read. Opened without blocking: a FIFO or a device is refused at
    // once rather than waited on, as anything that is not a regular file is
    // no profile.
    platform::NativePath native;
    return path != nullptr && platform::NativePathFromNarrow(path, &native) &&
           file->Open(native, platform::RegularFile::Mode::kRead) == platform::OpenStatus::kOk;
}

}  // namespace kelvapi
