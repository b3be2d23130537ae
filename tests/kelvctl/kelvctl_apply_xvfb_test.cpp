// kelvctl apply on a real X server: Xvfb, started by the test on a display
// number it picks itself (-displayfd) and stopped at the end. The CRTC gamma
// is read back with XRRGetCrtcGamma and compared with the ramp the library
// returns for the same call.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");

using Ramp = std::vector<std::vector<unsigned short>>;  // red, green, blue

// Xvfb on the first free display number; empty display() when it did not start.
class VirtualXServer {
public:
    VirtualXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {KELVCTL_TEST_XVFB, "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Xvfb's own messages would only clutter the test's output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The test's own connection, to set and read the CRTC gamma directly.
class Crtc {
public:
    explicit Crtc(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        if (display_ == nullptr) return;
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
        if (resources != nullptr && resources->ncrtc > 0) crtc_ = resources->crtcs[0];
        if (resources != nullptr) XRRFreeScreenResources(resources);
    }
    ~Crtc() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    Crtc(const Crtc&) = delete;
    Crtc& operator=(const Crtc&) = delete;
    bool ok() const { return display_ != nullptr && crtc_ != 0; }
    int size() const { return XRRGetCrtcGammaSize(display_, crtc_); }

    Ramp Read() const {
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(display_, crtc_);
        Ramp ramp = {{gamma->red, gamma->red + gamma->size}, {gamma->green, gamma->green + gamma->size},
                     {gamma->blue, gamma->blue + gamma->size}};
        XRRFreeGamma(gamma);
        return ramp;
    }
    void Write(const Ramp& ramp) const {
        XRRCrtcGamma* gamma = XRRAllocGamma(static_cast<int>(ramp[0].size()));
        unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
        for (int c = 0; c < 3; ++c) std::copy(ramp[c].begin(), ramp[c].end(), channels[c]);
        XRRSetCrtcGamma(display_, crtc_, gamma);
        XSync(display_, False);
        XRRFreeGamma(gamma);
    }

private:
    Display* display_;
    RRCrtc crtc_ = 0;
};

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

Ramp PowerRamp(int size, double gamma) {
    Ramp ramp(3, std::vector<unsigned short>(static_cast<std::size_t>(size)));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < size; ++i)
            ramp[c][static_cast<std::size_t>(i)] =
                static_cast<unsigned short>(std::lround(65535 * std::pow(i / double(size - 1), gamma + 0.1 * c)));
    return ramp;
}

// The ramp 'kelvctl ramp' reports for the same call.
Ramp LibraryRamp(const std::string& kelvin) {
    const ProcessResult result = RunBuilt({"ramp", "--vendor", "win", "--kelvin", kelvin, "--panel", kLaptop, "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const JsonValue json = ParseOutput(result);
    const JsonValue& table = At(json, "tables").items.at(0);
    Ramp ramp(3);
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c)
        for (const JsonValue& v : At(table, names[c]).items) ramp[c].push_back(static_cast<unsigned short>(v.number));
    return ramp;
}

TEST(KelvctlApplyXvfb, AppliesReadsBackAndResets) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
    kelvapi::test::EnsureLogFolder();
    const VirtualXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const ScopedVariable display("DISPLAY", server.display());
    const fs::path state = kelvapi::test::FreshFolder("kelvctl_apply_xvfb");
    const ScopedVariable stateHome("XDG_STATE_HOME", state.string());
    const Crtc crtc(server.display());
    ASSERT_TRUE(crtc.ok());
    ASSERT_EQ(crtc.size(), 256);

    // A ramp that is not the identity, so that a reset to it shows.
    const Ramp before = PowerRamp(crtc.size(), 0.8);
    crtc.Write(before);

    const ProcessResult apply = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--json"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out << apply.err;
    const JsonValue json = ParseOutput(apply);
    EXPECT_TRUE(At(json, "savedNow").boolean);
    EXPECT_EQ(At(json, "readBackDifference").number, 0);
    const Ramp at4500 = LibraryRamp("4500");
    EXPECT_EQ(crtc.Read(), at4500);
    EXPECT_LT(at4500[2].back(), at4500[0].back());  // warmer: blue cut
    const fs::path saved = At(json, "savedFile").text;
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(saved.parent_path(), state / "kelvctl");

    // A second apply keeps the ramp saved before the first.
    const ProcessResult again = RunBuilt({"apply", "--kelvin", "3000", "--panel", kLaptop, "--output", "screen"});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(crtc.Read(), LibraryRamp("3000"));

    const ProcessResult reset = RunBuilt({"apply", "--reset"});
    ASSERT_EQ(reset.exitCode, 0) << reset.out << reset.err;
    EXPECT_EQ(crtc.Read(), before);
    EXPECT_FALSE(fs::exists(saved));

    // With nothing saved, a reset gives the identity.
    ASSERT_EQ(RunBuilt({"apply", "--reset"}).exitCode, 0);
    const Ramp identity = crtc.Read();
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(identity[1][static_cast<std::size_t>(i)], i * 257);

    const ProcessResult unknown = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--output", "HDMI-9"});
    EXPECT_EQ(unknown.exitCode, 6);
    EXPECT_NE(unknown.err.find("no connected output \"HDMI-9\""), std::string::npos) << unknown.err;
    EXPECT_EQ(crtc.Read(), identity);

    const ProcessResult list = RunBuilt({"panels"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("screen  (X11 display " + server.display() + ", gamma size 256)"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace kelvctl::test
