#include "tools/kelvctl/io/safe_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/kelvctl/panel/panel.h"

#if defined(_WIN32)
#include <windows.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kelvctl {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string JoinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

std::string KindProblem(PathKind kind) {
    return kind == PathKind::Directory ? "is a folder; give a file name"
                                       : "is not a regular file (a link, device or pipe); kelvctl writes only regular files";
}

#if defined(_WIN32)

// kelvctl's paths are UTF-8, whatever the ANSI code page.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string LastErrorText() {
    char text[256] = {};
    const DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof(text), nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

unsigned ProcessId() { return static_cast<unsigned>(GetCurrentProcessId()); }

// A protected access list granting the current user and SYSTEM full access
// and no one else, inherited by what a folder holds.
class UserOnlySecurity {
public:
    UserOnlySecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        LPWSTR sid = nullptr;
        if (size > 0 && GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &sid)) {
            const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
            LocalFree(sid);
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
        }
        CloseHandle(token);
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    ~UserOnlySecurity() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

    // Null when the descriptor could not be built: the folder's own access
    // list applies then.
    SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

#else

std::string LastErrorText() { return std::strerror(errno); }

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

#endif

}  // namespace

PathKind KindOfPath(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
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

OutputFile::OutputFile(const std::string& path, Privacy privacy) : path_(path) {
    if (path.empty()) throw InputError("an output file name is empty");
    const PathKind kind = KindOfPath(path);
    if (kind != PathKind::Missing && kind != PathKind::Regular) throw InputError(path + ": " + KindProblem(kind));
    const std::string folder = FolderOf(path);
    const PathKind folderKind = KindOfPath(folder);
    if (folderKind == PathKind::Missing) throw InputError(path + ": cannot create the file: the folder " + folder + " does not exist");
    if (folderKind == PathKind::Regular) throw InputError(path + ": cannot create the file: " + folder + " is not a folder");
    temporary_ = JoinFolder(folder, "." + BaseName(path) + ".kelvctl-" + std::to_string(ProcessId()) + "-" +
                                        std::to_string(temporaryCounter++) + ".tmp");
#if defined(_WIN32)
    UserOnlySecurity userOnly;
    SECURITY_ATTRIBUTES* security = privacy == Privacy::UserOnly ? userOnly.get() : nullptr;
    HANDLE file = CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw InputError(path + ": cannot create the file: " + LastErrorText());
    handle_ = reinterpret_cast<intptr_t>(file);
#else
    const mode_t mode = privacy == Privacy::UserOnly ? 0600 : 0666;
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw InputError(path + ": cannot create the file: " + LastErrorText());
    handle_ = fd;
    // A replaced file keeps its permissions (a private one stays private)
    // and, where the process may give it, its owner.
    struct stat info;
    if (kind == PathKind::Regular && lstat(path.c_str(), &info) == 0) {
        keepMode_ = true;
        mode_ = static_cast<unsigned>(info.st_mode & 07777);
        const bool otherOwner = info.st_uid != geteuid() || info.st_gid != getegid();
        if (otherOwner && fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Best effort: without the right to give the file away it stays ours.
        }
    }
#endif
}

OutputFile::~OutputFile() {
    if (committed_) return;
    Close();
    RemoveRegularFile(temporary_);
}

void OutputFile::Close() {
    if (handle_ == -1) return;
#if defined(_WIN32)
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    close(static_cast<int>(handle_));
#endif
    handle_ = -1;
}

void OutputFile::Write(const std::string& bytes) {
    std::size_t done = 0;
    bool ok = true;
#if defined(_WIN32)
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file) != 0;
#else
    const int fd = static_cast<int>(handle_);
    while (ok && done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) done += static_cast<std::size_t>(written);
    }
    if (ok && keepMode_) ok = fchmod(fd, static_cast<mode_t>(mode_)) == 0;
    ok = ok && fsync(fd) == 0;
#endif
    if (!ok) throw InputError(path_ + ": cannot write the file: " + LastErrorText());
}

void OutputFile::RenameOverTarget() {
    const PathKind kind = KindOfPath(path_);
    if (kind != PathKind::Missing && kind != PathKind::Regular) throw InputError(path_ + ": " + KindProblem(kind));
#if defined(_WIN32)
    const BOOL moved = MoveFileExW(Wide(temporary_).c_str(), Wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) throw InputError(path_ + ": cannot replace the file: " + LastErrorText());
#else
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw InputError(path_ + ": cannot replace the file: " + LastErrorText());
#endif
    committed_ = true;
}

void OutputFile::Commit(const std::string& bytes) {
    Write(bytes);
    Close();
    RenameOverTarget();
}

bool OutputFile::CommitAsNew() {
    Close();
#if defined(_WIN32)
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target.
    if (!MoveFileExW(Wide(temporary_).c_str(), Wide(path_).c_str(), MOVEFILE_WRITE_THROUGH)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) return false;
        throw InputError(path_ + ": cannot create the file: " + LastErrorText());
    }
#else
    // link() refuses an existing name, so a file another process just made
    // is never replaced.
    if (link(temporary_.c_str(), path_.c_str()) == 0) {
        unlink(temporary_.c_str());
    } else if (errno == EEXIST) {
        return false;
    } else if ((errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) && KindOfPath(path_) == PathKind::Missing) {
        // A file system without hard links: checked, then renamed.
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
            throw InputError(path_ + ": cannot create the file: " + LastErrorText());
    } else {
        throw InputError(path_ + ": cannot create the file: " + LastErrorText());
    }
#endif
    committed_ = true;
    return true;
}

void OutputFile::Retarget(const std::string& path) { path_ = path; }

void OutputFile::Fill(const std::string& bytes) {
    Write(bytes);
    Close();
}

void OutputFile::CommitAsIs() {
    Close();
#if !defined(_WIN32)
    if (keepMode_) chmod(temporary_.c_str(), static_cast<mode_t>(mode_));
#endif
    RenameOverTarget();
}

namespace {

[[noreturn]] void NotARegularFile(const std::string& path, bool folder) {
    throw InputError(path + (folder ? ": is a folder, not a regular file" : ": is not a regular file"));
}

// Closes the file being read on every way out, an exception among them.
class ReadHandle {
public:
#if defined(_WIN32)
    explicit ReadHandle(HANDLE handle) : handle_(handle) {}
    ~ReadHandle() { CloseHandle(handle_); }
#else
    explicit ReadHandle(int fd) : handle_(fd) {}
    ~ReadHandle() { close(handle_); }
#endif
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

private:
#if defined(_WIN32)
    HANDLE handle_;
#else
    int handle_;
#endif
};

void AppendBounded(std::string& bytes, const char* chunk, std::size_t got, const std::string& path,
                   std::size_t maxBytes) {
    if (got > maxBytes - bytes.size())
        throw InputError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    bytes.append(chunk, got);
}

}  // namespace

// Read in chunks to the end, whatever size the file reports: the EDID files
// of /sys give 0 or 4096 as their size and hold 128 bytes or more.
std::string ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    char chunk[65536];
#if defined(_WIN32)
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (KindOfPath(path) == PathKind::Directory) NotARegularFile(path, true);
        throw InputError(path + ": cannot open the file for reading: " + LastErrorText());
    }
    const ReadHandle closer(file);
    if (GetFileType(file) != FILE_TYPE_DISK) NotARegularFile(path, false);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof(chunk), &got, nullptr))
            throw InputError(path + ": read error: " + LastErrorText());
        if (got == 0) break;
        AppendBounded(bytes, chunk, got, path, maxBytes);
    }
#else
    // O_NONBLOCK: a pipe or device named by mistake is refused, not waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw InputError(path + ": cannot open the file for reading: " + LastErrorText());
    const ReadHandle closer(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) NotARegularFile(path, S_ISDIR(info.st_mode));
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw InputError(path + ": read error: " + LastErrorText());
        if (got == 0) break;
        AppendBounded(bytes, chunk, static_cast<std::size_t>(got), path, maxBytes);
    }
#endif
    return bytes;
}

void CreatePrivateFolder(const std::string& path) {
    if (KindOfPath(path) == PathKind::Missing) {
#if defined(_WIN32)
        UserOnlySecurity userOnly;
        const bool made = CreateDirectoryW(Wide(path).c_str(), userOnly.get()) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
#else
        const bool made = mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
#endif
        if (!made) throw InputError(path + ": cannot create the folder: " + LastErrorText());
    }
    // Checked after creating too: someone may have put a link there meanwhile.
    if (KindOfPath(path) != PathKind::Directory)
        throw InputError(path + ": exists and is not a folder of its own (a file or a link); kelvctl does not write through it");
}

void CreateUserFolders(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(fs::u8path(path), error)) return;  // a link to a folder is the user's own
    const std::string parent = FolderOf(path);
    if (parent != path && parent != ".") CreateUserFolders(parent);
    CreatePrivateFolder(path);
}

void RefuseSpecialFile(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    const bool special = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
#else
    struct stat info;
    const bool special = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
#endif
    if (special) throw InputError(path + ": is not a regular file (a pipe, device or socket); kelvctl does not open it");
}

bool RemoveRegularFile(const std::string& path) {
    if (KindOfPath(path) != PathKind::Regular) return false;
#if defined(_WIN32)
    return DeleteFileW(Wide(path).c_str()) != 0;
#else
    return unlink(path.c_str()) == 0;
#endif
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::u8path(path), error);
    return error ? path : absolute.lexically_normal().u8string();
}

}  // namespace kelvctl
