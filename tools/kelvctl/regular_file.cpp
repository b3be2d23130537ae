#include "regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "panel.h"

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvctl {

#if defined(_WIN32)

std::vector<uint8_t> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) != 0) throw InputError(path + ": cannot open the file: " + std::strerror(errno));
    if ((info.st_mode & _S_IFMT) != _S_IFREG) throw InputError(path + ": not a regular file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw InputError(path + ": cannot open the file: " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxBytes) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw InputError(path + ": read error");
    if (bytes.size() > maxBytes) throw InputError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    return bytes;
}

#else

namespace {
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
}  // namespace

std::vector<uint8_t> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK so that opening a FIFO returns at once; fstat then refuses it.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw InputError(path + ": cannot open the file: " + std::strerror(errno));
    struct stat info;
    if (fstat(fd.get(), &info) != 0) throw InputError(path + ": cannot read the file: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw InputError(path + ": not a regular file");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(fd.get(), chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw InputError(path + ": read error: " + std::strerror(errno));
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxBytes) throw InputError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    }
    return bytes;
}

#endif

}  // namespace kelvctl
