#include "tools/kelvctl/io/safe_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/private_folder.h"
#include "tools/kelvctl/panel/panel.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
namespace platform = kelvapi::platform;

namespace kelvctl {

namespace {

std::string KindProblem(PathKind kind) {
    return kind == PathKind::Directory ? "is a folder; give a file name"
                                       : "is not a regular file (a link, device or pipe); kelvctl writes only regular files";
}

#if defined(_WIN32)

std::string LastErrorText() {
    char text[256] = {};
    const DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof(text), nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}
#else
std::string LastErrorText() { return std::strerror(errno); }
#endif

// A new file for the reservation: user-only for private state, else as the
// user's defaults (the umask) would make it.
platform::OpenStatus CreateReserved(platform::RegularFile& file, const platform::NativePath& path, Privacy privacy) {
#if defined(_WIN32)
    (void)privacy;  // a private folder's inherited access list makes it the user's
    return file.Open(path, platform::RegularFile::Mode::kCreateNew);
#else
    platform::NativeOpen how;
    how.flags = O_RDWR | O_CREAT | O_EXCL;
    how.createMode = privacy == Privacy::UserOnly ? 0600 : 0666;
    how.noFollow = true;
    return file.Open(path, how);
#endif
}

void WriteWhole(const platform::RegularFile& file, const std::string& bytes, const std::string& path) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!file.WriteAt(0, data, bytes.size()) || !file.Truncate(bytes.size()) || !file.Flush())
        throw InputError(path + ": cannot write the file: " + LastErrorText());
}

std::string FolderProblem(const std::string& path, platform::FolderCheck check) {
    switch (check) {
        case platform::FolderCheck::kNotAFolder:
            return path + ": exists and is not a folder of its own (a file or a link); kelvctl does not write through it";
        case platform::FolderCheck::kNotPrivate:
            return path + ": belongs to another user or others may write it; kelvctl keeps its state only in the "
                          "user's own folders (is XDG_STATE_HOME or HOME another user's, as under 'sudo -E'?)";
        default: return path + ": cannot create the folder: " + LastErrorText();
    }
}

// True for a usable folder, false for a missing one; InputError otherwise.
bool Usable(const std::string& path, platform::FolderCheck check) {
    if (check == platform::FolderCheck::kMissing) return false;
    if (check != platform::FolderCheck::kOk) throw InputError(FolderProblem(path, check));
    return true;
}

void AppendBounded(std::string& bytes, const uint8_t* chunk, std::size_t got, const std::string& path,
                   std::size_t maxBytes) {
    if (got > maxBytes - bytes.size())
        throw InputError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    bytes.append(reinterpret_cast<const char*>(chunk), got);
}

platform::RegularFile OpenForReading(const std::string& path, Links links) {
    platform::RegularFile file;
    const platform::OpenStatus opened =
        file.Open(NativePathOf(path), platform::RegularFile::Mode::kRead, links == Links::Refuse);
    switch (opened) {
        case platform::OpenStatus::kOk: return file;
        case platform::OpenStatus::kNotRegular: {
            const PathKind kind = KindOfPath(path);
            if (kind == PathKind::Directory) throw InputError(path + ": is a folder, not a regular file");
            if (links == Links::Refuse && kind == PathKind::Other && fs::is_symlink(fs::symlink_status(path)))
                throw InputError(path + ": is a link; kelvctl does not read its own state through one");
            throw InputError(path + ": is not a regular file");
        }
        default: throw InputError(path + ": cannot open the file for reading: " + LastErrorText());
    }
}

// Read in chunks to the end, whatever size the file reports: the EDID files
// of /sys give 0 or 4096 as their size and hold 128 bytes or more.
std::string ReadOpen(const platform::RegularFile& file, const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        std::size_t got = 0;
        if (!file.ReadAt(bytes.size(), chunk.data(), chunk.size(), &got))
            throw InputError(path + ": read error: " + LastErrorText());
        if (got == 0) return bytes;
        AppendBounded(bytes, chunk.data(), got, path, maxBytes);
    }
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(NativePathOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::Regular;
#else
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISREG(info.st_mode)) return PathKind::Regular;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return PathKind::Other;
#endif
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
#if defined(_WIN32)
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
    return path.substr(0, slash);
}

platform::NativePath NativePathOf(const std::string& path) {
    platform::NativePath native;
    if (!platform::NativePathFromNarrow(path.c_str(), &native))
        throw InputError(path.empty() ? std::string("a file name is empty")
                                      : path + ": the name cannot be given to the system in its code page");
    return native;
}

OutputFile::OutputFile(const std::string& path, Privacy privacy) : path_(path) {
    if (path.empty()) throw InputError("an output file name is empty");
    const PathKind kind = KindOfPath(path);
    if (kind != PathKind::Missing && kind != PathKind::Regular) throw InputError(path + ": " + KindProblem(kind));
    const std::string folder = FolderOf(path);
    const PathKind folderKind = KindOfPath(folder);
    if (folderKind == PathKind::Missing) throw InputError(path + ": cannot create the file: the folder " + folder + " does not exist");
    if (folderKind == PathKind::Regular) throw InputError(path + ": cannot create the file: " + folder + " is not a folder");
    native_ = NativePathOf(path);
    platform::OpenStatus created = platform::OpenStatus::kExists;
    for (int attempt = 0; attempt < 8 && created == platform::OpenStatus::kExists; ++attempt) {
        reserved_ = platform::TempPathFor(native_);
        created = CreateReserved(file_, reserved_, privacy);
    }
    if (created == platform::OpenStatus::kOk) return;
    const std::string why = LastErrorText();
    reserved_.clear();
    // A folder that takes no new file: an existing file may still be
    // rewritten in place, if this user may write it.
    platform::RegularFile existing;
    if (created == platform::OpenStatus::kDenied && kind == PathKind::Regular &&
        existing.Open(native_, platform::RegularFile::Mode::kReadWrite, true) == platform::OpenStatus::kOk)
        return;
    throw InputError(path + ": cannot create the file: " + why);
}

OutputFile::~OutputFile() {
    if (!committed_) Discard();
}

void OutputFile::Discard() {
    file_.Close();
    if (!reserved_.empty()) platform::RemoveFileAt(reserved_);
    reserved_.clear();
}

void OutputFile::Fill(const std::string& bytes) {
    if (reserved_.empty()) throw InputError(path_ + ": cannot create the file: the folder takes no new file");
    WriteWhole(file_, bytes, path_);
    if (!file_.Close()) throw InputError(path_ + ": cannot write the file: " + LastErrorText());
}

void OutputFile::Commit(const std::string& bytes) {
    const PathKind kind = KindOfPath(path_);
    if (kind != PathKind::Missing && kind != PathKind::Regular) throw InputError(path_ + ": " + KindProblem(kind));
    if (kind == PathKind::Missing && !reserved_.empty()) {
        Fill(bytes);
        if (CommitAsNew()) return;  // else someone made the file meanwhile: it is replaced as any other
    }
    Discard();
    const platform::RewriteReport report =
        platform::RewriteFileDurably(native_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (report.status != platform::RewriteStatus::kOk) throw InputError(path_ + ": " + RewriteProblem(report.status));
    committed_ = true;
}

bool OutputFile::CommitAsNew() {
    file_.Close();
    // A file another process just made under the name is never replaced.
    bool taken = false;
    if (!platform::MoveToFreeName(reserved_, native_, &taken)) {
        if (taken) return false;
        const std::string why = LastErrorText();
#if !defined(_WIN32)
        // A file system without hard links: checked, then renamed.
        const bool noLinks = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
        if (!noLinks || KindOfPath(path_) != PathKind::Missing || std::rename(reserved_.c_str(), native_.c_str()) != 0)
#endif
            throw InputError(path_ + ": cannot create the file: " + why);
    }
    platform::FlushFolder(platform::FolderOf(native_));
    reserved_.clear();
    committed_ = true;
    return true;
}

void OutputFile::Retarget(const std::string& path) {
    path_ = path;
    native_ = NativePathOf(path);
}

std::string ReadRegularFile(const std::string& path, std::size_t maxBytes, Links links) {
    return ReadOpen(OpenForReading(path, links), path, maxBytes);
}

std::string ReadPrivateFile(const std::string& path, std::size_t maxBytes) {
    platform::RegularFile file = OpenForReading(path, Links::Refuse);
    // A kelvctl killed between giving a new file its name and dropping the
    // name it was written under leaves the file with two: the second, a
    // gone writer's temporary one, goes before the file is judged.
    if (!file.HasSingleLink()) {
        platform::RemoveLeftoverTempFiles(NativePathOf(path));
        file = OpenForReading(path, Links::Refuse);
    }
    if (!file.OwnedByMeAndPrivate())
        throw InputError(path + ": is not the user's own private file (another owner, writable by others, or a "
                                "second name); kelvctl does not trust it");
    uint64_t size = 0;
    if (file.SizeAtOpen(&size) && size > maxBytes)
        throw InputError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    return ReadOpen(file, path, maxBytes);
}

void CreatePrivateFolder(const std::string& path) {
    if (!Usable(path, platform::PrivateFolder(NativePathOf(path), true)))
        throw InputError(path + ": cannot create the folder: " + LastErrorText());
}

bool PrivateFolderExists(const std::string& path) {
    return Usable(path, platform::PrivateFolder(NativePathOf(path), false));
}

bool UsersOwnFolderExists(const std::string& path) {
    return Usable(path, platform::UsersOwnFolder(NativePathOf(path)));
}

void CreateUserFolders(const std::string& path) {
    if (UsersOwnFolderExists(path)) return;  // a link to a folder is the user's own
    const std::string parent = FolderOf(path);
    if (parent != path && parent != ".") {
        std::error_code error;
        if (!fs::is_directory(fs::path(parent), error)) CreateUserFolders(parent);
    }
    CreatePrivateFolder(path);
}

void RefuseSpecialFile(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(NativePathOf(path).c_str());
    const bool special = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
#else
    struct stat info;
    const bool special = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
#endif
    if (special) throw InputError(path + ": is not a regular file (a pipe, device or socket); kelvctl does not open it");
}

bool RemoveRegularFile(const std::string& path) {
    return KindOfPath(path) == PathKind::Regular && platform::RemoveFileAt(NativePathOf(path));
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::u8path(path), error);
    return error ? path : absolute.lexically_normal().u8string();
}

std::string RewriteProblem(platform::RewriteStatus status) {
    switch (status) {
        case platform::RewriteStatus::kOk: return "written";
        case platform::RewriteStatus::kTempCreate:
            return "cannot write the file: neither a temporary file beside it nor a journal could be created";
        case platform::RewriteStatus::kTempWrite:
            return "cannot write the file: writing its new bytes failed (is the disk full?); it is unchanged";
        case platform::RewriteStatus::kBusy:
            return "cannot write the file: another edit of it is at work (its journal is live); try again once it has "
                   "ended";
        case platform::RewriteStatus::kReplace: break;
    }
    return "cannot replace the file: it may not be written or replaced by this user; it is unchanged";
}

}  // namespace kelvctl
