// A temperature kept in a profile, read by readers that are not ours:
// Argyll's iccdump and Little CMS read the vcgt kelvctl keep wrote; Argyll's
// dispwin and kelvctl load-vcgt load it onto an Xorg server with the dummy
// video driver (Xvfb has no CRTC gamma of its own), and the test's own X
// client reads the CRTC's gamma back. Native; the X server needs root.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <lcms2.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "keep_fixture.h"
#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/shell_command.h"
#include "support/test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

using kelvapi::test::IccdumpVcgt;
using kelvapi::test::RunCommand;
using kelvapi::test::ScopedVariable;

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");
constexpr int kOneEightBitStep = 257;

const char kXorgConfig[] =
    "Section \"ServerFlags\"\n"
    "    Option \"AutoAddDevices\" \"false\"\n"
    "    Option \"AutoEnableDevices\" \"false\"\n"
    "    Option \"DontVTSwitch\" \"true\"\n"
    "EndSection\n"
    "Section \"Device\"\n"
    "    Identifier \"dummy\"\n"
    "    Driver \"dummy\"\n"
    "    VideoRam 64000\n"
    "EndSection\n"
    "Section \"Monitor\"\n"
    "    Identifier \"monitor\"\n"
    "    HorizSync 28.0-80.0\n"
    "    VertRefresh 48.0-75.0\n"
    "EndSection\n"
    "Section \"Screen\"\n"
    "    Identifier \"screen\"\n"
    "    Device \"dummy\"\n"
    "    Monitor \"monitor\"\n"
    "    DefaultDepth 24\n"
    "    SubSection \"Display\"\n"
    "        Depth 24\n"
    "        Modes \"1024x768\"\n"
    "    EndSubSection\n"
    "EndSection\n";

// Xorg with the dummy driver on the first free display number (-displayfd);
// empty display() when it did not start.
class DummyXorg {
public:
    explicit DummyXorg(const fs::path& folder) {
        const fs::path config = folder / "xorg.conf";
        kelvapi::test::WriteFileBytes(config, kXorgConfig);
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> args = {KELVCTL_TEST_XORG, "-displayfd", std::to_string(fds[1]), "-config", config.string(),
                                         "-noreset", "-nolisten", "tcp", "-logfile", (folder / "Xorg.log").string()};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~DummyXorg() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    DummyXorg(const DummyXorg&) = delete;
    DummyXorg& operator=(const DummyXorg&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The test's own X client: the first CRTC's gamma, as XRRGetCrtcGamma gives it.
class CrtcGamma {
public:
    explicit CrtcGamma(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        if (display_ == nullptr) return;
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
        if (resources != nullptr && resources->ncrtc > 0) crtc_ = resources->crtcs[0];
        if (resources != nullptr) XRRFreeScreenResources(resources);
    }
    ~CrtcGamma() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    CrtcGamma(const CrtcGamma&) = delete;
    CrtcGamma& operator=(const CrtcGamma&) = delete;
    bool ok() const { return display_ != nullptr && crtc_ != 0; }
    int size() const { return XRRGetCrtcGammaSize(display_, crtc_); }
    Curves Read() const {
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(display_, crtc_);
        Curves curves;
        for (const unsigned short* channel : {gamma->red, gamma->green, gamma->blue}) curves.insert(curves.end(), channel, channel + gamma->size);
        XRRFreeGamma(gamma);
        return curves;
    }
    void WriteIdentity() const {
        XRRCrtcGamma* gamma = XRRAllocGamma(size());
        for (int i = 0; i < gamma->size; ++i)
            gamma->red[i] = gamma->green[i] = gamma->blue[i] = static_cast<unsigned short>(i * 65535 / (gamma->size - 1));
        XRRSetCrtcGamma(display_, crtc_, gamma);
        XSync(display_, False);
        XRRFreeGamma(gamma);
    }

private:
    Display* display_;
    RRCrtc crtc_ = 0;
};

int LargestDifference(const Curves& a, const Curves& b) {
    if (a.size() != b.size()) return 65535;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

class KeptTemperature : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder("kelvctl_keep_xorg");
        // iccdump reads version 2 profiles only: a packaged v2 display profile.
        const fs::path source = fs::path(KELVCTL_TEST_ICC_DIR) / "sRGB.icc";
        if (!fs::exists(source)) GTEST_SKIP() << source << " missing: install icc-profiles-free";
        profile_ = folder_ / "sRGB.icc";
        fs::copy_file(source, profile_);
        const ProcessResult keep = RunBuilt({"keep", "--kelvin", "4500", "--panel", kLaptop, "--profile", profile_.string(),
                                             "--form", "vcgt", "--no-backup"});
        ASSERT_EQ(keep.exitCode, 0) << keep.out << keep.err;
        ramp_ = LibraryCurves("4500", kLaptop);
        ASSERT_EQ(ramp_.size(), 768u);
    }
    fs::path folder_;
    fs::path profile_;
    Curves ramp_;
};

TEST_F(KeptTemperature, IccdumpAndLittleCmsReadTheLibraryRamp) {
    std::string out;
    ASSERT_EQ(RunCommand("iccdump -v3 -t vcgt '" + profile_.string() + "'", &out), 0) << out;
    EXPECT_EQ(IccdumpVcgt(out), ramp_) << out.substr(0, 300);

    cmsHPROFILE profile = cmsOpenProfileFromFile(profile_.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    const auto* tones = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    ASSERT_NE(tones, nullptr);
    Curves read;
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(tones[c]), 256u);
        const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(tones[c]);
        read.insert(read.end(), table, table + 256);
    }
    cmsCloseProfile(profile);
    EXPECT_EQ(read, ramp_);
}

TEST_F(KeptTemperature, DispwinAndLoadVcgtPutItOnTheCrtc) {
    if (geteuid() != 0) GTEST_SKIP() << "Xorg with the dummy driver is started as root only";
    if (!fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))
        GTEST_SKIP() << "the dummy video driver is missing: install xserver-xorg-video-dummy";
    const DummyXorg server(folder_);
    ASSERT_FALSE(server.display().empty()) << "Xorg did not start: see " << (folder_ / "Xorg.log");
    const ScopedVariable display("DISPLAY", server.display());
    const ScopedVariable state("XDG_STATE_HOME", (folder_ / "state").string());
    const CrtcGamma crtc(server.display());
    ASSERT_TRUE(crtc.ok());
    ASSERT_EQ(crtc.size(), 256);

    std::string out;
    ASSERT_EQ(RunCommand("dispwin -d 1 '" + profile_.string() + "'", &out), 0) << out;
    EXPECT_LE(LargestDifference(crtc.Read(), ramp_), kOneEightBitStep) << "dispwin";

    crtc.WriteIdentity();
    ASSERT_GT(LargestDifference(crtc.Read(), ramp_), kOneEightBitStep);
    const ProcessResult load = RunBuilt({"load-vcgt", profile_.string(), "--json"});
    ASSERT_EQ(load.exitCode, 0) << load.out << load.err;
    EXPECT_LE(LargestDifference(crtc.Read(), ramp_), kOneEightBitStep) << "kelvctl load-vcgt";
    EXPECT_TRUE(At(At(ParseOutput(load), "outputs").items.at(0), "savedNow").boolean);
    // The ramp before it is what apply --reset puts back.
    ASSERT_EQ(RunBuilt({"apply", "--reset"}).exitCode, 0);
    EXPECT_EQ(crtc.Read()[128], 128 * 65535 / 255);
}

}  // namespace
}  // namespace kelvctl::test
