// Files kelvctl writes: checked before any library call, written to a
// temporary file beside the target and renamed over it, never through a
// link, never over a directory; nothing is deleted first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvctl {

enum class PathKind { Missing, Regular, Directory, Other };

// What the path itself names (a link is Other: it is not followed).
PathKind KindOfPath(const std::string& path);

// The folder part of a path ("." when it has none), and the part after it.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

enum class Privacy { Shared, UserOnly };

// An output file reserved before the work that produces it: the constructor
// checks the target (missing or a regular file, in an existing folder) and
// creates the temporary file beside it, so that a bad path is reported
// before anything else happens. Commit replaces the target; without a
// commit the temporary file is removed and the target left as it was.
// Throws InputError naming the file.
class OutputFile {
public:
    explicit OutputFile(const std::string& path, Privacy privacy = Privacy::Shared);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    // The temporary file, which a caller may hand to someone else to fill
    // (the library editing a copy) before committing it as it is.
    const std::string& temporaryPath() const { return temporary_; }

    void Commit(const std::string& bytes);
    // After Fill: renames the temporary file to the target only when no
    // file of that name exists; false when one does (the temporary file is
    // kept for another try after Retarget).
    bool CommitAsNew();
    // Points a reserved file at another target in the same folder.
    void Retarget(const std::string& path);
    // Writes and closes the temporary file without renaming it.
    void Fill(const std::string& bytes);
    // Renames the temporary file as it now is over the target.
    void CommitAsIs();

private:
    void Write(const std::string& bytes);
    void Close();
    void RenameOverTarget();

    std::string path_;
    std::string temporary_;
    intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
    bool committed_ = false;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// The most ReadRegularFile reads unless told otherwise; every file kelvctl
// reads (profiles, logs, panels, saved ramps) is far smaller.
constexpr std::size_t kMaxRegularFileBytes = std::size_t(1) << 30;

// The bytes of a regular file (a link is followed), read to its end whatever
// size it reports; InputError for a missing file, a folder, a device or a
// pipe, which is refused without waiting on it, and for a file of more than
// maxBytes.
std::string ReadRegularFile(const std::string& path, std::size_t maxBytes = kMaxRegularFileBytes);

// Creates one folder readable by the user only (0700 on POSIX, a
// protected access list for the user and SYSTEM on Windows); when it exists
// it must be a folder itself, not a link. InputError when it cannot.
void CreatePrivateFolder(const std::string& path);

// Creates a folder the user names (and its parents) where missing, user-only;
// links on the way are the user's own and are followed.
void CreateUserFolders(const std::string& path);

// Throws InputError when the path (a link followed) names a pipe, a device
// or a socket, which opening for reading could wait on for ever. A missing
// path or a folder passes: whoever opens it reports those.
void RefuseSpecialFile(const std::string& path);

// Removes a regular file; false when it could not.
bool RemoveRegularFile(const std::string& path);

// The absolute form of a path (no link resolved), for keys and messages.
std::string AbsolutePath(const std::string& path);

}  // namespace kelvctl
