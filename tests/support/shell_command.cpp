#include "support/shell_command.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace kelvapi::test {

std::vector<uint16_t> IccdumpVcgt(const std::string& text) {
    std::vector<uint16_t> values;
    std::istringstream lines(text);
    std::string line;
    bool inChannel = false;
    while (std::getline(lines, line)) {
        if (line.find("channel #") != std::string::npos) {
            inChannel = true;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (inChannel && colon != std::string::npos) values.push_back(static_cast<uint16_t>(std::stoul(line.substr(colon + 1))));
    }
    return values;
}

#if !defined(_WIN32)
int RunCommand(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
#endif

}  // namespace kelvapi::test
