// Room for a whole file's bytes, left uninitialised for the read that fills
// it. On Linux room of megabytes comes in huge pages where the system lets a
// program ask for them: the first touch of each 4 KiB page otherwise costs a
// fault and a clear, which for a profile of 32 MB takes longer than the read
// itself. Elsewhere, and for small files, it is ordinary heap memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace kelvapi::platform {

// Null when there is no room. `size` 0 still gives a pointer of its own.
void* AllocateFileBytes(std::size_t size) noexcept;
// `size` as it was asked of AllocateFileBytes.
void ReleaseFileBytes(void* bytes, std::size_t size) noexcept;

// Owns such room and gives it back with the size it was taken with.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::size_t size)
        : bytes_(static_cast<uint8_t*>(AllocateFileBytes(size))), size_(bytes_ != nullptr ? size : 0) {}
    ~FileBytes() { ReleaseFileBytes(bytes_, size_); }
    FileBytes(FileBytes&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    FileBytes& operator=(FileBytes&& other) noexcept {
        if (this != &other) {
            ReleaseFileBytes(bytes_, size_);
            bytes_ = std::exchange(other.bytes_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    uint8_t* get() const { return bytes_; }
    explicit operator bool() const { return bytes_ != nullptr; }

private:
    uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelvapi::platform
