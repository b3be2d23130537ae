// One 'kelvctl apply --watch' per display: a lock file in the user's state
// folder, held (and released by the system when the process ends, however it
// ends) for as long as the watcher runs.
#pragma once

#include <string>

namespace kelvctl {

class WatchLock {
public:
    // DisplayError when another watcher holds the lock; InputError when the
    // lock file cannot be opened (or is not a regular file).
    explicit WatchLock(const std::string& path);
    ~WatchLock();
    WatchLock(const WatchLock&) = delete;
    WatchLock& operator=(const WatchLock&) = delete;

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace kelvctl
