// An Xorg server with the dummy video driver for display tests (POSIX, as
// root, as CI runs them): started by tests/support/xorg-dummy-server on the
// first free display number with a written configuration of N enabled outputs
// (DUMMY0, DUMMY1, ...), and stopped by its pid when the object goes. Unlike
// Xvfb it keeps every CRTC's gamma exactly as a client set it, and it has
// XFree86-VidMode, which Wine's gamma calls use.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kelvapi::test {

class XorgDummyServer {
public:
    // The configuration and the server's log go into workFolder.
    XorgDummyServer(const std::filesystem::path& workFolder, int outputs);
    ~XorgDummyServer();
    XorgDummyServer(const XorgDummyServer&) = delete;
    XorgDummyServer& operator=(const XorgDummyServer&) = delete;

    // ":N", or empty when the server did not start (problem() says why).
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }
    // Xorg takes a configuration from outside its own folders only from root.
    static bool CanStart();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

// The test's own X client: tests/support/x_gamma_probe.py, run by python3.
std::filesystem::path XGammaProbe();

}  // namespace kelvapi::test
