#include "siblings/ravoprofyle/file_io.h"

#include <algorithm>
#include <utility>

#include "siblings/ravoprofyle/icc_profile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace ravoprofyle {

namespace platform = kelvapi::platform;

namespace {

// Table entries read per step when a table is walked from the file.
constexpr std::size_t kEntriesPerRead = 4096;

Status StatusForOpen(platform::OpenStatus status) {
    switch (status) {
        case platform::OpenStatus::kOk: return kOk;
        case platform::OpenStatus::kMissing: return kErrFileNotFound;
        case platform::OpenStatus::kNotRegular: return kErrNotRegularFile;
        default: return kErrFileRead;
    }
}

}  // namespace

Status ResolvePath(const char* path, NativePath* out) {
    NativePath native;
    if (!platform::NativePathFromNarrow(path, &native)) return kErrInvalidArgument;
    // A path that cannot be resolved (missing, unreadable) is reported by
    // the read with the path as given.
    *out = platform::ResolvedPath(native);
    return kOk;
}

Status ReadWholeFile(const NativePath& path, ProfileBytes* out, platform::RegularFile* openFile) {
    platform::RegularFile& file = *openFile;
    const Status opened = StatusForOpen(file.Open(path, platform::RegularFile::Mode::kRead));
    if (opened != kOk) return opened;
    uint64_t size = 0;
    if (!file.SizeAtOpen(&size)) return kErrFileRead;
    if (size > kMaxProfileSize) return kErrFileTooLarge;

    ProfileBytes bytes;
    bytes.resize(static_cast<std::size_t>(size));  // left uninitialised: the read fills it
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t got = 0;
        if (!file.ReadAt(done, bytes.data() + done, bytes.size() - done, &got)) return kErrFileRead;
        if (got == 0) break;  // shrank while being read
        done += got;
    }
    bytes.resize(done);
    *out = std::move(bytes);
    return kOk;
}

Status CheckProfileFile(const NativePath& path) {
    platform::RegularFile file;
    const Status opened = StatusForOpen(file.Open(path, platform::RegularFile::Mode::kRead));
    if (opened != kOk) return opened;
    uint64_t size = 0;
    if (!file.SizeAtOpen(&size)) return kErrFileRead;

    uint8_t head[kHeaderSize + 4] = {};
    const std::size_t headSize = static_cast<std::size_t>(std::min<uint64_t>(size, sizeof(head)));
    if (!file.ReadExactlyAt(0, head, headSize)) return kErrFileRead;
    ProfileLayout layout;
    const Status header = CheckHeader(head, headSize, size, &layout);
    if (header != kOk) return header;

    std::vector<uint8_t> entries;
    for (uint64_t first = 0; first < layout.tagCount; first += kEntriesPerRead) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kEntriesPerRead, layout.tagCount - first));
        entries.resize(count * kTagEntrySize);
        if (!file.ReadExactlyAt(kFirstTagEntryOffset + first * kTagEntrySize, entries.data(), entries.size()))
            return kErrFileRead;
        for (std::size_t i = 0; i < count; ++i) {
            const Status entry = CheckTagEntry(TagEntryAt(entries.data() + i * kTagEntrySize), layout);
            if (entry != kOk) return entry;
        }
    }
    return kOk;
}

#if defined(_WIN32)

Status CheckWritable(const NativePath& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? kErrFileNotFound : kErrFileRead;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kErrReadOnly : kOk;
}

#else

Status CheckWritable(const NativePath& path) {
    if (access(path.c_str(), W_OK) == 0) return kOk;
    return errno == ENOENT ? kErrFileNotFound : kErrReadOnly;
}

#endif

}  // namespace ravoprofyle
