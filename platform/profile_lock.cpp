#include "platform/profile_lock.h"

#include <cstdio>
#include <cwctype>
#include <string>
#include <thread>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#endif

namespace kelvapi::platform {

namespace {

constexpr std::chrono::milliseconds kRetryEvery{10};

uint64_t Fnv64(const NativePath& text) {
    uint64_t value = 0xcbf29ce484222325ull;
    for (const auto unit : text) {
        // Windows compares names without case: C:\A.icc and c:\a.ICC are one profile.
#if defined(_WIN32)
        const auto folded = static_cast<uint64_t>(towupper(unit));
#else
        const auto folded = static_cast<uint64_t>(static_cast<unsigned char>(unit));
#endif
        for (int byte = 0; byte < static_cast<int>(sizeof(unit)); ++byte)
            value = (value ^ ((folded >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
    }
    return value;
}

#if defined(_WIN32)
NativeOpen LockFileOpen() {
    NativeOpen how;
    how.access = GENERIC_READ | GENERIC_WRITE;
    how.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    how.disposition = OPEN_ALWAYS;
    return how;
}

bool TryLock(const RegularFile& file) {
    OVERLAPPED at{};
    return LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void Unlock(const RegularFile& file) {
    OVERLAPPED at{};
    UnlockFileEx(file.handle(), 0, 1, 0, &at);
}
#else
NativeOpen LockFileOpen() {
    NativeOpen how;
    how.flags = O_RDWR | O_CREAT;
    how.createMode = 0600;
    return how;
}

// flock, not fcntl: a record lock belongs to the process, so a second
// thread would take it too and any close of the file in the process would
// drop it; a flock belongs to the open file.
bool TryLock(const RegularFile& file) {
    for (;;) {
        if (flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void Unlock(const RegularFile& file) { flock(file.fd(), LOCK_UN); }
#endif

}  // namespace

bool LockPathFor(const NativePath& resolvedTarget, NativePath* lock, bool create) {
    NativePath folder;
    if (!PrivateTempFolder(&folder, create)) return false;
    char name[32];
    std::snprintf(name, sizeof(name), "%016llx.lock", static_cast<unsigned long long>(Fnv64(resolvedTarget)));
    for (const char* c = name; *c != '\0'; ++c) folder.push_back(static_cast<NativePath::value_type>(*c));
    *lock = folder;
    return true;
}

ProfileLock::~ProfileLock() { Release(); }

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
    }
    return *this;
}

LockOutcome ProfileLock::Acquire(const NativePath& target, std::chrono::milliseconds wait) {
    return AcquireResolved(ResolvedPath(target), wait);
}

LockOutcome ProfileLock::AcquireResolved(const NativePath& resolvedTarget, std::chrono::milliseconds wait) {
    Release();
    NativePath path;
    if (!LockPathFor(resolvedTarget, &path, true)) return LockOutcome::kFailed;
    RegularFile file;
    if (file.Open(path, LockFileOpen()) != OpenStatus::kOk || !file.OwnedByMeAndPrivate()) return LockOutcome::kFailed;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (TryLock(file)) {
            file_ = std::move(file);
            return LockOutcome::kHeld;
        }
        if (std::chrono::steady_clock::now() >= deadline) return LockOutcome::kBusy;
        std::this_thread::sleep_for(kRetryEvery);
    }
}

void ProfileLock::Release() {
    if (!file_.IsOpen()) return;
    Unlock(file_);
    file_.Close();
}

}  // namespace kelvapi::platform
