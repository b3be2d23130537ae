// What the tests that check a profile or a display with an outside tool
// share: a shell command with its output, an environment variable set for
// a scope, and the vcgt values an Argyll iccdump prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvapi::test {

// The values of `iccdump -v3 -t vcgt`: each "  i: value" line after a
// "channel #c" line, channel after channel.
std::vector<uint16_t> IccdumpVcgt(const std::string& text);

#if !defined(_WIN32)
// Runs `command` through the shell with its standard error joined to its
// output; its exit status, or -1 when it did not exit.
int RunCommand(const std::string& command, std::string* output);

// Sets an environment variable for its lifetime; the old value (or its
// absence) comes back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
#endif

}  // namespace kelvapi::test
