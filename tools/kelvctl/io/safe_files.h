// What kelvctl adds to the platform's file layer (platform/): outputs
// reserved before any library call, so that a bad path is reported before
// anything else happens, and the messages that name the file. Reading a
// regular file without blocking, the durable replace that keeps a file's
// metadata (in place behind a journal where a replace cannot keep it), and
// the checks of private folders are the platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/durable_replace.h"
#include "platform/regular_file.h"

namespace kelvctl {

enum class PathKind { Missing, Regular, Directory, Other };

// What the path itself names (a link is Other: it is not followed).
PathKind KindOfPath(const std::string& path);

// The folder part of a path ("." when it has none), and the part after it.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// The platform's form of a path kelvctl was given; InputError when it has none.
kelvapi::platform::NativePath NativePathOf(const std::string& path);

enum class Privacy { Shared, UserOnly };

// An output file reserved before the work that produces it: the constructor
// checks the target (missing or a regular file, in an existing folder, not
// a link) and creates a temporary file beside it, so that a bad path is
// reported first. Commit writes the target: a new file is the temporary one
// filled and given the name; an existing one is rewritten by the platform,
// keeping its metadata. Without a commit the temporary file is removed and
// the target left as it was. Throws InputError naming the file.
class OutputFile {
public:
    explicit OutputFile(const std::string& path, Privacy privacy = Privacy::Shared);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }

    void Commit(const std::string& bytes);
    // Writes the bytes into the reserved file without naming it yet.
    void Fill(const std::string& bytes);
    // After Fill: gives the reserved file the target's name only when no
    // file of that name exists; false when one does (the reserved file is
    // kept for another try after Retarget).
    bool CommitAsNew();
    // Points a reserved file at another target in the same folder.
    void Retarget(const std::string& path);

private:
    void Discard();

    std::string path_;
    kelvapi::platform::NativePath native_;
    kelvapi::platform::NativePath reserved_;  // empty when the folder refused one
    kelvapi::platform::RegularFile file_;
    bool committed_ = false;
};

// The most ReadRegularFile reads unless told otherwise; every file kelvctl
// reads (profiles, logs, panels, saved ramps) is far smaller.
constexpr std::size_t kMaxRegularFileBytes = std::size_t(1) << 30;

enum class Links { Follow, Refuse };

// The bytes of a regular file, read to its end whatever size it reports;
// InputError for a missing file, a folder, a device or a pipe, which is
// refused without waiting on it, and for a file of more than maxBytes. A
// file the user names is reached through links; kelvctl's own state never.
std::string ReadRegularFile(const std::string& path, std::size_t maxBytes = kMaxRegularFileBytes,
                            Links links = Links::Follow);

// The same for a file of kelvctl's own private state (a backup, its record):
// never through a link, and only when it is the user's own, writable by no
// one else and has a single name. InputError otherwise.
std::string ReadPrivateFile(const std::string& path, std::size_t maxBytes);

// Creates one folder readable by the user only where it is missing, then
// checks it is a real folder (not a link), the user's own and writable by
// no one else. InputError when it is not.
void CreatePrivateFolder(const std::string& path);
// The same checks without creating it; false when it does not exist.
bool PrivateFolderExists(const std::string& path);

// Creates a folder the user names (and its parents) where missing, user-only;
// links on the way are the user's own and are followed, but the folder
// reached must be the user's and not writable by others.
void CreateUserFolders(const std::string& path);
// Those checks alone; false when it does not exist.
bool UsersOwnFolderExists(const std::string& path);

// Throws InputError when the path (a link followed) names a pipe, a device
// or a socket, which opening for reading could wait on for ever. A missing
// path or a folder passes: whoever opens it reports those.
void RefuseSpecialFile(const std::string& path);

// Removes a regular file; false when it could not.
bool RemoveRegularFile(const std::string& path);

// The absolute form of a path (no link resolved), for keys and messages.
std::string AbsolutePath(const std::string& path);

// Why the platform's rewrite of a file failed, for a message after its name.
std::string RewriteProblem(kelvapi::platform::RewriteStatus status);

}  // namespace kelvctl
