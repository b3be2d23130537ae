// The library's own files on top of RegularFile. Only the native spelling
// of an open and the making of a stdio stream differ between platforms.
#include "platform/own_file.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvapi::platform {

namespace {

enum class Disposition { Existing, CreateNew, OpenAlways };

// Write access with the sharing of the C library's fopen, so other readers
// of the log see no change; a new file is open to what the umask allows, as
// fopen makes it. On Windows the handle also reads the attributes: the
// regular-file and link-count checks query them through the handle, which
// GENERIC_WRITE alone does not allow.
NativeOpen ForWriting(Disposition disposition) {
    NativeOpen how;
#if defined(_WIN32)
    how.access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    how.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    how.disposition = disposition == Disposition::CreateNew    ? CREATE_NEW
                      : disposition == Disposition::OpenAlways ? OPEN_ALWAYS
                                                               : OPEN_EXISTING;
#else
    how.flags = O_WRONLY | (disposition == Disposition::CreateNew    ? O_CREAT | O_EXCL
                            : disposition == Disposition::OpenAlways ? O_CREAT
                                                                     : 0);
    how.createMode = 0666;
#endif
    return how;
}

// Every write of the handle lands at the end of the file as it is then, even
// after another writer's: O_APPEND, or on Windows append access without
// write access.
NativeOpen ForAppending(OwnFileOpen how) {
    NativeOpen open = ForWriting(how == OwnFileOpen::CreateNew ? Disposition::CreateNew : Disposition::Existing);
#if defined(_WIN32)
    open.access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
#else
    open.flags |= O_APPEND;
#endif
    return open;
}

OwnFileOutcome OutcomeOf(OpenStatus status) {
    switch (status) {
        case OpenStatus::kOk: return OwnFileOutcome::Opened;
        case OpenStatus::kMissing: return OwnFileOutcome::Missing;
        case OpenStatus::kExists: return OwnFileOutcome::Exists;
        case OpenStatus::kNotRegular: return OwnFileOutcome::Refused;
        case OpenStatus::kDenied: return OwnFileOutcome::Denied;
        case OpenStatus::kFailed: break;
    }
    return OwnFileOutcome::Failed;
}

}  // namespace

OwnFileOutcome OpenOwnFile(const NativePath& path, const NativeOpen& how, RegularFile& file) {
    NativeOpen withoutFollowing = how;
    withoutFollowing.noFollow = true;
    const OwnFileOutcome outcome = OutcomeOf(file.Open(path, withoutFollowing));
    if (outcome != OwnFileOutcome::Opened) return outcome;
    if (file.HasSingleLink()) return OwnFileOutcome::Opened;
    file.Close();
    return OwnFileOutcome::Refused;
}

OwnFileOutcome OpenOwnFileForAppend(const char* path, OwnFileOpen how, RegularFile& file) {
    NativePath nativePath;
    if (!NativePathFromNarrow(path, &nativePath)) return OwnFileOutcome::Failed;
    return OpenOwnFileForAppend(nativePath, how, file);
}

OwnFileOutcome OpenOwnFileForAppend(const NativePath& path, OwnFileOpen how, RegularFile& file) {
    return OpenOwnFile(path, ForAppending(how), file);
}

bool AppendText(const RegularFile& file, const char* text, std::size_t length) {
#if defined(_WIN32)
    // Text mode's line ends: every LF is stored as CR LF. Room for a whole
    // log record even if every character were a line end, so that it stays
    // one write.
    char converted[4352];
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (used + 2 > sizeof(converted)) {
            if (!file.Append(converted, used)) return false;
            used = 0;
        }
        if (text[i] == '\n') converted[used++] = '\r';
        converted[used++] = text[i];
    }
    return used == 0 || file.Append(converted, used);
#else
    return file.Append(text, length);
#endif
}

OwnFileOutcome CreateOrTruncateOwnFile(const char* path) {
    NativePath nativePath;
    if (!NativePathFromNarrow(path, &nativePath)) return OwnFileOutcome::Failed;
    // Opened without truncating: what is at the path is checked before
    // anything is lost.
    RegularFile file;
    const OwnFileOutcome outcome = OpenOwnFile(nativePath, ForWriting(Disposition::OpenAlways), file);
    if (outcome != OwnFileOutcome::Opened) return outcome;
    // An empty log needs no truncate; a long one costs what the file system
    // takes to free its blocks, and no more.
    uint64_t size = 0;
    if (!file.SizeAtOpen(&size)) return OwnFileOutcome::Failed;
    if (size != 0 && !file.Truncate(0)) return OwnFileOutcome::Failed;
    return OwnFileOutcome::Opened;
}

}  // namespace kelvapi::platform
