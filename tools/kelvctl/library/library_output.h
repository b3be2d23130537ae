// The library prints progress lines ("Get para= ...") on standard output.
// While kelvctl writes JSON there, those lines are sent to standard error
// instead, so that standard output stays one parseable document.
#pragma once

namespace kelvctl {

class LibraryOutputToStderr {
public:
    explicit LibraryOutputToStderr(bool active);
    ~LibraryOutputToStderr();
    LibraryOutputToStderr(const LibraryOutputToStderr&) = delete;
    LibraryOutputToStderr& operator=(const LibraryOutputToStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace kelvctl
