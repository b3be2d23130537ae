// Windows: FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction
// itself instead of its target, so its attributes show the reparse point;
// GetFileInformationByHandle gives the attributes and the link count.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "platform/own_file.h"
#include "platform/platform.h"

namespace kelvapi::platform {

namespace {

// The handle closes itself unless handed on.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { CloseNativeFile(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

OwnFileOutcome OutcomeOfFailedOpen(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return OwnFileOutcome::Missing;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return OwnFileOutcome::Exists;
        default: return OwnFileOutcome::Failed;
    }
}

bool InformationOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(file, &info) != 0;
}

bool IsLone(const BY_HANDLE_FILE_INFORMATION& info) {
    const DWORD notPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return (info.dwFileAttributes & notPlain) == 0 && info.nNumberOfLinks == 1;
}

// The log path is fixed and plain ASCII; the conversion is the library's own.
bool WidePath(const char* path, wchar_t (&wide)[kMaxWidePath]) { return NarrowToWide(path, wide, kMaxWidePath); }

}  // namespace

NativeFile OpenWithoutFollowing(const wchar_t* path, unsigned long access, unsigned long disposition) {
    // The sharing of the C library's fopen, so other readers of the log
    // and of profiles see no change.
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsLoneRegularFile(NativeFile file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return InformationOf(file, info) && IsLone(info);
}

void CloseNativeFile(NativeFile file) {
    if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
}

UniqueFile OpenOwnFileForAppend(const char* path, OwnFileOpen how, OwnFileOutcome& outcome) {
    wchar_t wide[kMaxWidePath] = {};
    if (!WidePath(path, wide)) {
        outcome = OwnFileOutcome::Failed;
        return nullptr;
    }
    const DWORD disposition = how == OwnFileOpen::CreateNew ? CREATE_NEW : OPEN_EXISTING;
    Handle file(OpenWithoutFollowing(wide, GENERIC_WRITE, disposition));
    if (!file.valid()) {
        outcome = OutcomeOfFailedOpen(GetLastError());
        return nullptr;
    }
    if (!IsLoneRegularFile(file.get())) {
        outcome = OwnFileOutcome::Refused;
        return nullptr;
    }
    // Text mode, as fopen(..., "a+") gives: every "\n" is stored as CR LF.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_TEXT | _O_APPEND | _O_WRONLY);
    if (fd == -1) {
        outcome = OwnFileOutcome::Failed;
        return nullptr;
    }
    file.release();  // the descriptor owns the handle now
    UniqueFile stream(_fdopen(fd, "a"));
    if (stream == nullptr) {
        _close(fd);
        outcome = OwnFileOutcome::Failed;
        return nullptr;
    }
    outcome = OwnFileOutcome::Opened;
    return stream;
}

OwnFileOutcome CreateOrTruncateOwnFile(const char* path) {
    wchar_t wide[kMaxWidePath] = {};
    if (!WidePath(path, wide)) return OwnFileOutcome::Failed;
    // OPEN_ALWAYS, not CREATE_ALWAYS: what is at the path is checked before
    // anything is lost.
    Handle file(OpenWithoutFollowing(wide, GENERIC_WRITE, OPEN_ALWAYS));
    if (!file.valid()) return OutcomeOfFailedOpen(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!InformationOf(file.get(), info)) return OwnFileOutcome::Failed;
    if (!IsLone(info)) return OwnFileOutcome::Refused;
    if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0) return OwnFileOutcome::Opened;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
        return OwnFileOutcome::Failed;
    return OwnFileOutcome::Opened;
}

}  // namespace kelvapi::platform
