#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "platform/regular_file.h"

namespace kelvapi::platform {

namespace {

const HANDLE kNoHandle = INVALID_HANDLE_VALUE;

OpenStatus StatusForError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: return OpenStatus::kMissing;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return OpenStatus::kDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return OpenStatus::kExists;
        default: return OpenStatus::kFailed;
    }
}

// Reads and writes go through the file pointer, not an OVERLAPPED offset:
// every handle here is synchronous and used by one thread at a time, and
// Wine sends its server a completion notice for each call given an
// OVERLAPPED, a round trip per read or write.
bool MoveTo(HANDLE handle, uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

// Writes all `size` bytes from the file pointer, in chunks WriteFile takes.
// False on any failed or empty write.
bool WriteWhole(HANDLE handle, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t left = size - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

}  // namespace

bool NativePathFromNarrow(const char* path, NativePath* out) {
    if (path == nullptr || path[0] == '\0') return false;
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 1) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length) != length) return false;
    wide.resize(static_cast<std::size_t>(length) - 1);
    *out = std::move(wide);
    return true;
}

NativePath FolderOf(const NativePath& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == NativePath::npos ? NativePath() : path.substr(0, slash + 1);
}

NativePath NameOf(const NativePath& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == NativePath::npos ? path : path.substr(slash + 1);
}

NativePath ResolvedPath(const NativePath& path) { return path; }

RegularFile::~RegularFile() { Close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {
    TakeFactsOf(other);
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        TakeFactsOf(other);
    }
    return *this;
}

OpenStatus RegularFile::Open(const NativePath& path, Mode mode, bool noFollow) {
    NativeOpen how;
    how.access = mode == Mode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Others may keep the file open for reading or writing meanwhile; a new
    // file is this writer's alone until it is complete.
    how.share = mode == Mode::kCreateNew ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    how.disposition = mode == Mode::kCreateNew ? CREATE_NEW : OPEN_EXISTING;
    how.noFollow = noFollow || mode == Mode::kCreateNew;
    return Open(path, how);
}

OpenStatus RegularFile::Open(const NativePath& path, const NativeOpen& how) {
    Close();
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    // The link or junction itself is opened, so its attributes show it.
    if (how.noFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileW(path.c_str(), how.access, how.share, nullptr, how.disposition, flags, nullptr);
    if (handle == kNoHandle) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return OpenStatus::kNotRegular;
        return StatusForError(error);
    }
    // The attributes, size and link count come from the file's own records;
    // GetFileInformationByHandle would also ask for the volume's serial
    // number, a query of the volume (under Wine a round trip to its mount
    // manager) that only Identity needs.
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    // A pipe, console or device is not a profile, nor is a link itself.
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof(standard)) ||
        (basic.FileAttributes & notPlain) != 0 || standard.Directory) {
        CloseHandle(handle);
        return OpenStatus::kNotRegular;
    }
    handle_ = handle;
    KeepFacts(static_cast<uint64_t>(standard.EndOfFile.QuadPart), standard.NumberOfLinks, FileIdentity{},
              Ownership{});
    return OpenStatus::kOk;
}

bool RegularFile::Identity(FileIdentity* identity) const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle_ == kNoHandle || !GetFileInformationByHandle(handle_, &info)) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool RegularFile::IsOpen() const { return handle_ != kNoHandle; }

void* RegularFile::ReleaseHandle() { return std::exchange(handle_, kNoHandle); }

bool RegularFile::Size(uint64_t* size) const {
    LARGE_INTEGER value{};
    if (handle_ == kNoHandle || !GetFileSizeEx(handle_, &value)) return false;
    *size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool RegularFile::OwnedByMeAndPrivate() const { return IsOpen(); }

bool RegularFile::ReadAt(uint64_t offset, void* buffer, std::size_t capacity, std::size_t* got) const {
    if (!MoveTo(handle_, offset)) return false;
    const DWORD chunk = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, chunk, &read, nullptr)) return false;
    *got = read;
    return true;
}

bool RegularFile::WriteAt(uint64_t offset, const void* data, std::size_t size) const {
    return MoveTo(handle_, offset) && WriteWhole(handle_, data, size);
}

// WriteFileGather takes only page-sized, page-aligned buffers on an
// unbuffered handle; pieces of any size are written one after the other.
bool RegularFile::WriteGatherAt(uint64_t offset, const ByteSpan* pieces, std::size_t count) const {
    if (!MoveTo(handle_, offset)) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (pieces[i].size != 0 && !WriteWhole(handle_, pieces[i].data, pieces[i].size)) return false;
    return true;
}

bool RegularFile::Append(const void* data, std::size_t size) const {
    // The handle was opened for appending alone (FILE_APPEND_DATA without
    // FILE_WRITE_DATA): each write lands at the end of the file as it is
    // then, whatever the file pointer says.
    return WriteWhole(handle_, data, size);
}

bool RegularFile::Truncate(uint64_t size) const {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
}

bool RegularFile::Flush() const { return FlushFileBuffers(handle_) != 0; }

bool RegularFile::Close() {
    if (handle_ == kNoHandle) return true;
    HANDLE handle = std::exchange(handle_, kNoHandle);
    return CloseHandle(handle) != 0;
}

bool MayExist(const NativePath& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool RemoveFileAt(const NativePath& path) {
    return DeleteFileW(path.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Windows writes a renamed entry through with MOVEFILE_WRITE_THROUGH; there
// is no folder handle to flush.
void FlushFolder(const NativePath&) {}

std::vector<NativePath> RegularFilesStartingWith(const NativePath& folder, const NativePath& prefix) {
    std::vector<NativePath> names;
    // The prefix in the pattern, so that the file system leaves out the
    // other entries itself (no file name holds a wildcard); the names found
    // are still compared below, as a match on a short name may come along.
    NativePath pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += prefix;
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == kNoHandle) return names;
    do {
        const NativePath name = found.cFileName;
        const DWORD notFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        if (name.compare(0, prefix.size(), prefix) == 0 && (found.dwFileAttributes & notFile) == 0)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool FolderStampOf(const NativePath& folder, FolderStamp* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(folder.empty() ? L"." : folder.c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    auto units = [](const FILETIME& time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    stamp->identity = units(info.ftCreationTime);
    stamp->seconds = units(info.ftLastWriteTime);
    stamp->nanoseconds = 0;
    return true;
}

uint64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(uint64_t processId) {
    if (processId == 0 || processId > 0xFFFFFFFFull) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it runs
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

uint64_t ProcessStartTime(uint64_t processId) {
    if (processId == 0 || processId > 0xFFFFFFFFull) return 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) return 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool read = GetProcessTimes(process, &created, &exited, &kernel, &user) != 0;
    CloseHandle(process);
    if (!read) return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

bool ProcessIsRunningSince(uint64_t processId, uint64_t startTime) {
    if (!ProcessIsRunning(processId)) return false;
    if (startTime == 0) return true;
    const uint64_t now = ProcessStartTime(processId);
    return now == 0 || now == startTime;
}

bool MoveToFreeName(const NativePath& from, const NativePath& to, bool* taken) {
    *taken = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    *taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return false;
}

bool PrivateTempFolder(NativePath* folder, bool create) {
    // The user's own temporary folder (%TEMP%), not shared with other users.
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return false;
    NativePath path(buffer, length);
    if (path.back() != L'\\') path += L'\\';
    path += L"RavoJournals";
    if (create && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    *folder = path + L'\\';
    return true;
}

}  // namespace kelvapi::platform
