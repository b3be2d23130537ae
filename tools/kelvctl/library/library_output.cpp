#include "tools/kelvctl/library/library_output.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define KELVCTL_DUP _dup
#define KELVCTL_DUP2 _dup2
#define KELVCTL_CLOSE _close
#else
#include <unistd.h>
#define KELVCTL_DUP dup
#define KELVCTL_DUP2 dup2
#define KELVCTL_CLOSE close
#endif

namespace kelvctl {

// Works at the descriptor level, so it also covers the library's own
// writes to descriptor 1 through the shared C runtime.
LibraryOutputToStderr::LibraryOutputToStderr(bool active) {
    if (!active) return;
    std::fflush(stdout);
    saved_ = KELVCTL_DUP(1);
    if (saved_ >= 0 && KELVCTL_DUP2(2, 1) < 0) {
        KELVCTL_CLOSE(saved_);
        saved_ = -1;
    }
}

LibraryOutputToStderr::~LibraryOutputToStderr() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    KELVCTL_DUP2(saved_, 1);
    KELVCTL_CLOSE(saved_);
}

}  // namespace kelvctl
