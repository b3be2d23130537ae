#include "scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvfuzz {
namespace {

// The build's scratch folder, beside the bin folder this program runs from.
std::string DefaultRoot() {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return "/tmp";
    std::string path(self, static_cast<std::size_t>(length));
    path = path.substr(0, path.find_last_of('/'));  // .../bin
    path = path.substr(0, path.find_last_of('/'));  // the build folder
    return path + "/scratch";
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot create the scratch folder %s: %s\n", path.c_str(), std::strerror(errno));
        std::abort();
    }
}

void RemoveFolder(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

struct Scratch {
    std::string folder;
    ~Scratch() {
        if (!folder.empty()) RemoveFolder(folder);
    }
};

}  // namespace

void Fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

const std::string& ScratchFolder(const char* target) {
    static Scratch scratch;
    if (scratch.folder.empty()) {
        const char* root = std::getenv("KELVAPI_FUZZ_SCRATCH");
        const std::string base = root != nullptr && root[0] != '\0' ? root : DefaultRoot();
        MakeFolder(base);
        scratch.folder = base + "/" + target + "-" + std::to_string(getpid());
        MakeFolder(scratch.folder);
    }
    return scratch.folder;
}

void WriteScratchFile(const std::string& path, const uint8_t* data, std::size_t size) {
    // A new file each time rather than a truncated one: ext4 flushes a file
    // that was truncated and rewritten when it is closed, which would make
    // every input wait for the disk.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    Check(fd >= 0, "the scratch file cannot be created");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        Check(n > 0, "the scratch file cannot be written");
        done += static_cast<std::size_t>(n);
    }
    Check(close(fd) == 0, "the scratch file cannot be closed");
}

std::vector<uint8_t> ReadScratchFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    Check(fd >= 0, "the scratch file cannot be opened");
    struct stat info {};
    Check(fstat(fd, &info) == 0, "the scratch file cannot be examined");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "the scratch file cannot be read");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return bytes;
}

std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> others;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
        }
        closedir(dir);
    }
    return others;
}

}  // namespace kelvfuzz
