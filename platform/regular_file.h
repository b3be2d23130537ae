// Files opened without blocking and refused unless they are regular files,
// and the few folder and process services the safe rewrite of a file needs.
// Shared by the DLL and the sibling libraries: standard library and the
// operating system only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvapi::platform {

// The path form the operating system's file functions take: UTF-16 on
// Windows, bytes on POSIX.
#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// A narrow path as hosts give it (the ANSI code page on Windows, bytes on
// POSIX). False for an empty path or one the code page cannot convert.
bool NativePathFromNarrow(const char* path, NativePath* out);

// The folder part of a path with its trailing separator (empty when there is
// none), and the part after it.
NativePath FolderOf(const NativePath& path);
NativePath NameOf(const NativePath& path);

// On POSIX the path with every link resolved, so that a replace takes the
// link's target and the link stays; the path unchanged where it cannot be
// resolved, and always on Windows.
NativePath ResolvedPath(const NativePath& path);

enum class OpenStatus {
    kOk,
    kMissing,      // nothing at the path, or a folder on the way is missing
    kNotRegular,   // a folder, FIFO, device, socket ...
    kDenied,       // exists, but this process may not open it this way
    kExists,       // kCreateNew: the name is taken
    kFailed,       // any other failure
};

// A piece of a file's content held elsewhere in memory, for writing a file
// from several buffers without joining them first.
struct ByteSpan {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Where two paths name one file: device and inode on POSIX, volume serial
// and file index on Windows.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// An open in the platform's own terms, for the files Mode does not fit:
// the log appends with the sharing of the C library's fopen, the permission
// change asks for the right to rewrite the file's DACL.
struct NativeOpen {
#if defined(_WIN32)
    unsigned long access = 0;       // GENERIC_WRITE, READ_CONTROL | WRITE_DAC, ...
    unsigned long share = 0;        // FILE_SHARE_*
    unsigned long disposition = 0;  // OPEN_EXISTING, CREATE_NEW, OPEN_ALWAYS
#else
    int flags = 0;                  // O_WRONLY | O_APPEND, O_CREAT | O_EXCL, ...
    unsigned createMode = 0600;     // of a new file, narrowed by the umask
#endif
    bool noFollow = true;
};

class RegularFile {
public:
    enum class Mode {
        kRead,        // existing file, read only; shares read, write and delete
        kReadWrite,   // existing file, read and write, same sharing
        kCreateNew,   // a new file only this user may use; fails when the name exists
    };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;

    // Never blocks on a FIFO or device: anything but a regular file is
    // refused with kNotRegular. The final component is not followed when
    // noFollow is set (kNotRegular for a link).
    OpenStatus Open(const NativePath& path, Mode mode, bool noFollow = false);
    // The same checks for an open spelled out natively; every open of a
    // file comes down to this one.
    OpenStatus Open(const NativePath& path, const NativeOpen& how);
    bool IsOpen() const;
    // A regular file (checked at the open) with exactly one link: no second
    // name elsewhere through which a change could reach another file.
    bool HasSingleLink() const { return IsOpen() && linksAtOpen_ == 1; }

    // The size now (it follows this object's own writes).
    bool Size(uint64_t* size) const;
    // The size as the open found it: what a reader that has not written
    // needs, without asking the system again.
    bool SizeAtOpen(uint64_t* size) const {
        *size = sizeAtOpen_;
        return IsOpen();
    }
    bool Identity(FileIdentity* identity) const;
    // The number of names the file had when it was opened.
    bool LinkCount(uint64_t* links) const {
        *links = linksAtOpen_;
        return IsOpen();
    }
    // POSIX only: the owner, group and st_mode the open found (all 0 on
    // Windows, whose security descriptor is read apart).
    struct Ownership {
        uint32_t owner = 0;
        uint32_t group = 0;
        uint32_t mode = 0;
    };
    bool OwnershipAtOpen(Ownership* ownership) const {
        *ownership = ownership_;
        return IsOpen();
    }
    // POSIX only: true when the file belongs to this process's user and no
    // one else may write it. Always true on Windows (per-user folders).
    bool OwnedByMeAndPrivate() const;

    // The positioned reads and writes are for one thread at a time: on
    // Windows they move the handle's file pointer.
    // Reads up to `capacity` bytes at `offset`; *got is 0 at the end.
    bool ReadAt(uint64_t offset, void* buffer, std::size_t capacity, std::size_t* got) const;
    // Exactly `size` bytes at `offset`, or false (also at the end of the file).
    bool ReadExactlyAt(uint64_t offset, void* buffer, std::size_t size) const {
        std::size_t done = 0;
        while (done < size) {
            std::size_t got = 0;
            if (!ReadAt(offset + done, static_cast<unsigned char*>(buffer) + done, size - done, &got) || got == 0)
                return false;
            done += got;
        }
        return true;
    }
    // The whole range or false: a short write is a failure.
    bool WriteAt(uint64_t offset, const void* data, std::size_t size) const;
    // The pieces one after the other from `offset` (gathered writes where the
    // platform has them), all of them or false.
    bool WriteGatherAt(uint64_t offset, const ByteSpan* pieces, std::size_t count) const;
    // Appends at the end of the file as it is at that moment, even when
    // another writer has appended since the open; all of it or false. The
    // file must have been opened for appending (platform/own_file.h).
    bool Append(const void* data, std::size_t size) const;
    bool Truncate(uint64_t size) const;
    bool Flush() const;
    // Reports a failed close (a late write error of some file systems).
    bool Close();

#if defined(_WIN32)
    void* handle() const { return handle_; }
    // Hands the handle on (to a C runtime descriptor); this object then holds none.
    void* ReleaseHandle();
#else
    int fd() const { return fd_; }
    // Hands the descriptor on (to a stdio stream); this object then holds none.
    int ReleaseFd();
#endif

private:
    // What the open's own check of the file read, kept so that callers need
    // not ask again: the size, the link count, and on POSIX the identity,
    // owner and mode.
    void KeepFacts(uint64_t size, uint64_t links, const FileIdentity& identity, const Ownership& ownership) {
        sizeAtOpen_ = size;
        linksAtOpen_ = links;
        identity_ = identity;
        ownership_ = ownership;
    }
    void TakeFactsOf(const RegularFile& other) {
        KeepFacts(other.sizeAtOpen_, other.linksAtOpen_, other.identity_, other.ownership_);
    }

#if defined(_WIN32)
    void* handle_ = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
#else
    int fd_ = -1;
#endif
    uint64_t sizeAtOpen_ = 0;
    uint64_t linksAtOpen_ = 0;
    FileIdentity identity_;
    Ownership ownership_;
};

// False only when nothing is at the path for certain. On Windows an
// attribute query, which under Wine is answered without a round trip to its
// server where a failed open costs one; elsewhere always true, as a failed
// open costs no more than the question.
bool MayExist(const NativePath& path);
// Removes a file, never a folder; false when it is still there.
bool RemoveFileAt(const NativePath& path);
// Makes entries created or renamed in the folder durable. Best effort.
void FlushFolder(const NativePath& folder);
// Names in `folder` (no trailing separator needed) that start with `prefix`;
// regular files only, links never.
std::vector<NativePath> RegularFilesStartingWith(const NativePath& folder, const NativePath& prefix);

// How a folder looks from outside: which folder it is and when an entry was
// last added, removed or renamed in it. Two equal stamps taken apart mean no
// entry came or went in between, as far as the file system's clock tells.
struct FolderStamp {
    uint64_t identity = 0;  // POSIX: device and inode; Windows: its creation time
    uint64_t seconds = 0;   // Windows: the last write in 100 ns units
    uint64_t nanoseconds = 0;
    bool operator==(const FolderStamp& other) const {
        return identity == other.identity && seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};
// False when the folder cannot be looked at. On Windows by path, without a
// handle: under Wine an attribute query is answered in the process.
bool FolderStampOf(const NativePath& folder, FolderStamp* stamp);

uint64_t CurrentProcessId();
// False only when no process with this id runs any longer.
bool ProcessIsRunning(uint64_t processId);
// When the process started, in the platform's own units (POSIX: clock ticks
// after boot, field 22 of /proc/<pid>/stat; Windows: its creation time);
// 0 when it cannot be told. With the id it names one process: an id in use
// again belongs to a process that started later.
uint64_t ProcessStartTime(uint64_t processId);
// True while the process that had this id and start time still runs; a
// start time of 0 (or one that cannot be read now) leaves only the id.
bool ProcessIsRunningSince(uint64_t processId, uint64_t startTime);

// Gives `from` the name `to` only while no file has that name: false with
// *taken set when one has. The file is complete under `to` from the start.
bool MoveToFreeName(const NativePath& from, const NativePath& to, bool* taken);

// A folder only this user can write, inside the user's temporary folder,
// created when missing and `create` is set; with its trailing separator.
// False when there is none or the one found is not safely this user's.
bool PrivateTempFolder(NativePath* folder, bool create);

}  // namespace kelvapi::platform
