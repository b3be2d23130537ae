#include "support/xorg_dummy_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace kelvapi::test {

namespace {
constexpr int kStartTimeoutMs = 30000;
constexpr int kDisplayFd = 3;

std::string LogTail(const fs::path& log) {
    std::error_code error;
    if (!fs::exists(log, error)) return "(no log)";
    const std::string text = ReadFileBytes(log);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}
}  // namespace

fs::path XGammaProbe() { return fs::path(KELVAPI_TEST_SOURCE_DIR) / "tests" / "support" / "x_gamma_probe.py"; }

bool XorgDummyServer::CanStart() { return geteuid() == 0; }

XorgDummyServer::XorgDummyServer(const fs::path& workFolder, int outputs) {
    if (!CanStart()) {
        problem_ = "Xorg with a test's own configuration runs only as root";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        problem_ = "pipe failed";
        return;
    }
    const fs::path script = fs::path(KELVAPI_TEST_SOURCE_DIR) / "tests" / "support" / "xorg-dummy-server";
    std::vector<std::string> args = {"/bin/bash", script.string(), workFolder.string(), std::to_string(outputs),
                                     std::to_string(kDisplayFd)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
#if defined(__linux__)
        // A test killed (a timeout, a closed pipe) must not leave its server.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        close(fds[0]);
        if (dup2(fds[1], kDisplayFd) < 0) _exit(126);
        if (fds[1] != kDisplayFd) close(fds[1]);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        problem_ = "cannot run " + script.string();
        return;
    }
    // The server writes its display number once it takes clients; the
    // descriptor closes without one when it gives up.
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, kStartTimeoutMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) problem_ = "Xorg did not start; its log " + (workFolder / "Xorg.log").string() + " ends:\n" +
                                   LogTail(workFolder / "Xorg.log") + "\n" + LogTail(workFolder / "Xorg.out");
    else display_ = ":" + number;
}

XorgDummyServer::~XorgDummyServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A server that does not end in time is killed: the test must not hang.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

}  // namespace kelvapi::test
