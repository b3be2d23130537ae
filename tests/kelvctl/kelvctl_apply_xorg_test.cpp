// kelvctl apply on a real X server that keeps gamma: Xorg with the dummy
// video driver and three enabled outputs, started per test. Every ramp is
// set and read by the test's own X client (tests/support/x_gamma_probe.py),
// never through kelvctl's connection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "edid_writer.h"
#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/scratch_install.h"
#include "support/shell_command.h"
#include "support/test_files.h"
#include "support/xorg_dummy_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

using kelvapi::test::ScopedVariable;

using Ramp = std::vector<std::vector<long>>;  // red, green, blue

std::string RampCsv(const Ramp& ramp) {
    std::ostringstream out;
    out << "index,red,green,blue\n";
    for (std::size_t i = 0; i < ramp[0].size(); ++i) out << i << "," << ramp[0][i] << "," << ramp[1][i] << "," << ramp[2][i] << "\n";
    return out.str();
}

Ramp ParseRampCsv(const std::string& text) {
    Ramp ramp(3);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("index", 0) == 0) continue;
        std::istringstream fields(line);
        std::string field;
        std::vector<long> values;
        while (std::getline(fields, field, ',')) values.push_back(std::stol(field));
        if (values.size() != 4) return Ramp(3);
        for (int c = 0; c < 3; ++c) ramp[c].push_back(values[c + 1]);
    }
    return ramp;
}

Ramp PowerRamp(double gamma) {
    Ramp ramp(3, std::vector<long>(256));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramp[c][i] = std::lround(65535 * std::pow(i / 255.0, gamma + 0.1 * c));
    return ramp;
}

long MaxDifference(const Ramp& a, const Ramp& b) {
    if (a[0].size() != b[0].size()) return 65535;
    long worst = 0;
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i) worst = std::max(worst, std::labs(a[c][i] - b[c][i]));
    return worst;
}

// The calibration looked up at each entry of the temperature's ramp.
Ramp Composed(const Ramp& calibration, const Ramp& temperature) {
    Ramp out(3);
    for (int c = 0; c < 3; ++c)
        for (long v : temperature[c]) {
            const double at = v / 65535.0 * 255.0;
            const std::size_t lo = std::min<std::size_t>(static_cast<std::size_t>(at), 254);
            const double f = at - double(lo);
            out[c].push_back(std::lround(calibration[c][lo] * (1 - f) + calibration[c][lo + 1] * f));
        }
    return out;
}

// kelvctl in the background, its output in files, ended by a signal.
class BackgroundKelvctl {
public:
    BackgroundKelvctl(const std::vector<std::string>& args, const fs::path& folder)
        : out_(folder / "watch.out"), err_(folder / "watch.err") {
        std::vector<std::string> all = {(kelvapi::test::BinFolder() / KelvctlFileName()).string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundKelvctl() {
        if (pid_ > 0) Stop(SIGKILL);
    }
    BackgroundKelvctl(const BackgroundKelvctl&) = delete;
    BackgroundKelvctl& operator=(const BackgroundKelvctl&) = delete;

    bool running() const { return pid_ > 0; }
    // The exit code, or -1 when it did not end by itself within 20 s.
    int Stop(int signal) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        return Wait();
    }
    int Wait() {
        int status = 0;
        for (int i = 0; i < 400 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out() const { return kelvapi::test::ReadFileBytes(out_); }
    std::string err() const { return kelvapi::test::ReadFileBytes(err_); }

private:
    pid_t pid_ = -1;
    fs::path out_, err_;
};

class KelvctlApplyXorg : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
        if (!kelvapi::test::XorgDummyServer::CanStart()) GTEST_SKIP() << "Xorg with a test's own configuration needs root";
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder(std::string("kelvctl_apply_xorg_") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        server_.emplace(folder_, 3);
        ASSERT_FALSE(server_->display().empty()) << server_->problem();
        display_.emplace("DISPLAY", server_->display());
        state_.emplace("XDG_STATE_HOME", (folder_ / "state").string());
    }

    ProcessResult Probe(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {kelvapi::test::XGammaProbe().string()};
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess(KELVCTL_TEST_PYTHON, all);
    }
    Ramp Read(const std::string& output) const {
        const ProcessResult result = Probe({"read", output});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ParseRampCsv(result.out);
    }
    void Write(const std::string& output, const Ramp& ramp) const {
        const fs::path file = folder_ / ("ramp-" + output + ".csv");
        kelvapi::test::WriteFileBytes(file, RampCsv(ramp));
        const ProcessResult result = Probe({"write", output, file.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    void SetEdid(const std::string& output, const EdidFixture& fixture) const {
        const std::vector<uint8_t> bytes = WriteEdid(fixture);
        const fs::path file = folder_ / ("edid-" + output + ".bin");
        kelvapi::test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
        const ProcessResult result = Probe({"set-edid", output, file.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    // The temperature's ramp alone, as 'kelvctl ramp' reports it for a panel.
    Ramp TemperatureRamp(const std::string& kelvin, const std::vector<std::string>& panel) const {
        std::vector<std::string> args = {"ramp", "--vendor", "win", "--kelvin", kelvin, "--json"};
        args.insert(args.end(), panel.begin(), panel.end());
        const ProcessResult result = RunBuilt(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const JsonValue json = ParseOutput(result);
        const JsonValue& table = At(json, "tables").items.at(0);
        Ramp ramp(3);
        const char* names[3] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c)
            for (const JsonValue& v : At(table, names[c]).items) ramp[c].push_back(static_cast<long>(v.number));
        return ramp;
    }
    // Polls the output until the check holds or the time is up.
    bool WaitFor(const std::string& output, const std::function<bool(const Ramp&)>& check, int timeoutMs) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (check(Read(output))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    fs::path folder_;
    std::optional<kelvapi::test::XorgDummyServer> server_;
    std::optional<ScopedVariable> display_, state_;
};

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");

EdidFixture Edid(const char* name, const double (&rgbw)[8]) {
    EdidFixture edid{};
    double* slots[4] = {edid.red, edid.green, edid.blue, edid.white};
    for (int i = 0; i < 8; ++i) slots[i / 2][i % 2] = rgbw[i];
    edid.gammaByte = 120;
    edid.monitorName = name;
    edid.manufacturer = "KLV";
    edid.productCode = 0x1234;
    return edid;
}

EdidFixture WideGamutEdid() { return Edid("Wide P3", {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}); }
EdidFixture NarrowEdid() { return Edid("Narrow", {0.610, 0.340, 0.320, 0.570, 0.155, 0.075, 0.3127, 0.3290}); }

TEST_F(KelvctlApplyXorg, EachOutputGetsItsOwnPanelFromItsEdidProperty) {
    SetEdid("DUMMY1", WideGamutEdid());
    SetEdid("DUMMY2", NarrowEdid());

    const ProcessResult panels = RunBuilt({"panels", "--json"});
    ASSERT_EQ(panels.exitCode, 0) << panels.err;
    const JsonValue list = ParseOutput(panels);
    ASSERT_EQ(At(list, "outputs").items.size(), 3u) << panels.out;
    const char* expected[3] = {"sRGB", "Wide P3", "Narrow"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(At(list, "outputs").items[i], "panel.name").text, expected[i]) << panels.out;

    const ProcessResult apply = RunBuilt({"apply", "--kelvin", "4500", "--json"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out << apply.err;
    const JsonValue json = ParseOutput(apply);
    const auto& outputs = At(json, "outputs").items;
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(At(outputs[0], "panel.source").text, "srgb");
    EXPECT_NE(At(outputs[0], "panel.note").text.find("no EDID known"), std::string::npos);
    EXPECT_EQ(At(outputs[1], "panel.origin").text, "X11 RandR property EDID of output DUMMY1");

    // Each output shows its own panel's ramp on top of the server's identity.
    const fs::path wide = folder_ / "edid-DUMMY1.bin", narrow = folder_ / "edid-DUMMY2.bin";
    const struct {
        const char* output;
        std::vector<std::string> panel;
    } cases[] = {{"DUMMY1", {"--panel-edid", wide.string()}}, {"DUMMY2", {"--panel-edid", narrow.string()}}};
    Ramp shown[2];
    for (int i = 0; i < 2; ++i) {
        const Ramp temperature = TemperatureRamp("4500", cases[i].panel);
        shown[i] = Read(cases[i].output);
        const Ramp calibration = ParseRampCsv(
            kelvapi::test::ReadFileBytes(At(outputs[static_cast<std::size_t>(i + 1)], "calibration.file").text));
        EXPECT_LE(MaxDifference(shown[i], Composed(calibration, temperature)), 1) << cases[i].output;
    }
    EXPECT_GT(MaxDifference(shown[0], shown[1]), 500) << "two panels, two ramps";

    // One panel named for all.
    ASSERT_EQ(RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--output", "DUMMY1", "--output=DUMMY2"}).exitCode, 0);
    EXPECT_EQ(Read("DUMMY1"), Read("DUMMY2"));
}

TEST_F(KelvctlApplyXorg, ComposesWithTheCalibrationAnotherClientSet) {
    const Ramp calibration = PowerRamp(0.8);
    Write("DUMMY0", calibration);
    Write("DUMMY1", Ramp(3, std::vector<long>(256, 0)));  // a display left black is no calibration
    const Ramp before1 = Read("DUMMY2");

    const ProcessResult apply = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--json"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out << apply.err;
    const JsonValue json = ParseOutput(apply);
    const auto& outputs = At(json, "outputs").items;
    EXPECT_TRUE(At(outputs[0], "calibration.savedNow").boolean);
    EXPECT_EQ(At(outputs[1], "calibration.problem").text, "all zero");
    const Ramp temperature = TemperatureRamp("4500", {"--panel", kLaptop});
    EXPECT_LE(MaxDifference(Read("DUMMY0"), Composed(calibration, temperature)), 1);
    EXPECT_LE(MaxDifference(Read("DUMMY1"), temperature), 1) << "the identity stands in for the black ramp";

    // The calibration is the ramp before the first apply, not the last one's.
    ASSERT_EQ(RunBuilt({"apply", "--kelvin", "3000", "--panel", kLaptop}).exitCode, 0);
    EXPECT_LE(MaxDifference(Read("DUMMY0"), Composed(calibration, TemperatureRamp("3000", {"--panel", kLaptop}))), 1);

    const ProcessResult alone = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--no-calibration"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_LE(MaxDifference(Read("DUMMY0"), temperature), 1);

    const ProcessResult reset = RunBuilt({"apply", "--reset", "--json"});
    ASSERT_EQ(reset.exitCode, 0) << reset.out << reset.err;
    EXPECT_EQ(Read("DUMMY0"), calibration);
    EXPECT_EQ(Read("DUMMY1")[1][255], 65535) << "the identity, not the black ramp";
    EXPECT_EQ(Read("DUMMY2"), before1);

    // A kept calibration damaged into a falling ramp is reported and not used.
    ASSERT_EQ(RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--output", "DUMMY0"}).exitCode, 0);
    const fs::path kept = folder_ / "state" / "kelvctl" / ("saved-gamma-x11-_" + server_->display().substr(1) + "-DUMMY0.csv");
    Ramp falling = calibration;
    std::swap(falling[1][10], falling[1][200]);
    kelvapi::test::WriteFileBytes(kept, RampCsv(falling));
    const ProcessResult damaged = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop, "--output", "DUMMY0"});
    ASSERT_EQ(damaged.exitCode, 0) << damaged.err;
    EXPECT_NE(damaged.out.find("not monotonic: green falls at entry"), std::string::npos) << damaged.out;
    EXPECT_LE(MaxDifference(Read("DUMMY0"), temperature), 1);
}

TEST_F(KelvctlApplyXorg, NamedOutputsAndTheirErrors) {
    const Ramp before = Read("DUMMY1");
    const ProcessResult unknown = RunBuilt({"apply", "--kelvin", "4500", "--output", "DUMMY0,HDMI-9", "--json"});
    EXPECT_EQ(unknown.exitCode, 6);
    EXPECT_NE(At(ParseOutput(unknown), "error").text.find("no connected output \"HDMI-9\""), std::string::npos) << unknown.out;
    EXPECT_EQ(Read("DUMMY0"), before) << "nothing is set when one name is wrong";

    ASSERT_EQ(RunBuilt({"apply", "--kelvin", "4500", "--output", "DUMMY2"}).exitCode, 0);
    EXPECT_EQ(Read("DUMMY1"), before);
    EXPECT_NE(Read("DUMMY2"), before);
}

TEST_F(KelvctlApplyXorg, WatchAppliesAgainAfterAnotherClientResetsAndRestoresOnSigterm) {
    const Ramp calibration = PowerRamp(0.9);
    Write("DUMMY0", calibration);
    const Ramp temperature = TemperatureRamp("4000", {"--panel", kLaptop});
    const Ramp wanted = Composed(calibration, temperature);

    BackgroundKelvctl watch({"apply", "--kelvin", "4000", "--panel", kLaptop, "--watch"}, folder_);
    ASSERT_TRUE(watch.running());
    auto applied = [&](const Ramp& ramp) { return MaxDifference(ramp, wanted) <= 1; };
    ASSERT_TRUE(WaitFor("DUMMY0", applied, 10000)) << watch.out() << watch.err();

    // One watcher per display.
    const ProcessResult second = RunBuilt({"apply", "--kelvin", "5000", "--watch", "--json"});
    EXPECT_EQ(second.exitCode, 6) << second.out << second.err;
    EXPECT_NE(second.out.find("already keeping this display"), std::string::npos) << second.out;

    Write("DUMMY0", PowerRamp(1.0));
    EXPECT_TRUE(WaitFor("DUMMY0", applied, 5000)) << "not applied again within 5 s: " << watch.out() << watch.err();

#if defined(KELVCTL_TEST_XRANDR)
    // An output that appears is set too, and put back at the end. The dummy
    // driver reports the new connection once a client probes (a plain query).
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--addmode", "DUMMY3", "1024x768"},
                                                  {"--output", "DUMMY3", "--mode", "1024x768", "--same-as", "DUMMY0"},
                                                  {"--query"}}) {
        const ProcessResult xrandr = RunProcess(KELVCTL_TEST_XRANDR, args);
        ASSERT_EQ(xrandr.exitCode, 0) << xrandr.out << xrandr.err;
        ASSERT_EQ(xrandr.err, "");
    }
    auto warm = [](const Ramp& ramp) { return !ramp[2].empty() && ramp[2].back() < ramp[0].back() - 1000; };
    EXPECT_TRUE(WaitFor("DUMMY3", warm, 5000)) << "the new output was not set: " << watch.out() << watch.err();
#endif

    EXPECT_EQ(watch.Stop(SIGTERM), 0) << watch.out() << watch.err();
    EXPECT_EQ(Read("DUMMY0"), calibration);
#if defined(KELVCTL_TEST_XRANDR)
    EXPECT_EQ(Read("DUMMY3"), Read("DUMMY2")) << "both back at the server's own ramp";
#endif
    EXPECT_NE(watch.out().find("another program changed the ramp; applied again"), std::string::npos) << watch.out();
}

TEST_F(KelvctlApplyXorg, FadeStepsAreSeenByAPollingClient) {
    const Ramp calibration = Read("DUMMY0");
    ASSERT_EQ(RunBuilt({"apply", "--kelvin", "6500", "--panel", kLaptop, "--output", "DUMMY0"}).exitCode, 0);
    const long start = Read("DUMMY0")[2][255];
    const Ramp end = Composed(calibration, TemperatureRamp("3000", {"--panel", kLaptop}));

    BackgroundKelvctl fade({"apply", "--kelvin", "3000", "--panel", kLaptop, "--output", "DUMMY0", "--fade", "3000"},
                           folder_);
    ASSERT_TRUE(fade.running());
    std::vector<long> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
        const long blue = Read("DUMMY0")[2][255];
        if (seen.empty() || seen.back() != blue) seen.push_back(blue);
        if (blue == end[2][255] && seen.size() > 1) break;
    }
    EXPECT_EQ(fade.Wait(), 0) << fade.out() << fade.err();
    EXPECT_GE(seen.size(), 5u) << "a fade seen as fewer than 5 states is a jump";
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]) << "the blue end falls step by step";
    EXPECT_LT(seen.front(), start + 1);
    // No step a polling client sees is a large share of the whole way.
    const long whole = start - end[2][255];
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1] - seen[i], whole / 3);
    EXPECT_LE(MaxDifference(Read("DUMMY0"), end), 1);
    EXPECT_NE(fade.out().find("faded in"), std::string::npos) << fade.out();
}

}  // namespace
}  // namespace kelvctl::test
