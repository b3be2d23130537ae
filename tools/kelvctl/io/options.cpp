#include "tools/kelvctl/io/options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kelvctl {

Options::Options(const std::string& command, const std::vector<std::string>& args, const std::vector<OptionSpec>& specs)
    : command_(command) {
    const std::string seeHelp = "; see 'kelvctl " + command + " --help'";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help_ = true;
            continue;
        }
        const bool longOption = arg.size() > 2 && arg[0] == '-' && arg[1] == '-';
        if (!longOption) {
            const bool looksLikeNumber = arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
            if (arg.size() > 1 && arg[0] == '-' && !looksLikeNumber)
                throw UsageError("unknown option " + arg + " for 'kelvctl " + command + "'" + seeHelp);
            positional_.push_back(arg);
            continue;
        }
        // "--name=value" is the same as "--name value".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : specs)
            if (name == candidate.name) spec = &candidate;
        const std::string shown = "--" + name;
        if (spec == nullptr) throw UsageError("unknown option " + shown + " for 'kelvctl " + command + "'" + seeHelp);
        if (values_.count(name) != 0) throw UsageError("option " + shown + " given twice" + seeHelp);
        std::vector<std::string>& values = values_[name];
        int firstValue = 0;
        if (equals != std::string::npos) {
            if (spec->values == 0) throw UsageError("option " + shown + " takes no value" + seeHelp);
            values.push_back(arg.substr(equals + 1));
            firstValue = 1;
        }
        for (int v = firstValue; v < spec->values; ++v) {
            if (i + 1 >= args.size())
                throw UsageError("option " + shown + " needs " + std::to_string(spec->values) +
                                 (spec->values == 1 ? " value" : " values") + seeHelp);
            const std::string& next = args[i + 1];
            if (next.size() > 2 && next[0] == '-' && next[1] == '-')
                throw UsageError("option " + shown + " needs " + std::to_string(spec->values) +
                                 (spec->values == 1 ? " value" : " values") + ", found " + next + seeHelp);
            values.push_back(next);
            ++i;
        }
    }
}

const std::string& Options::Required(const std::string& name, std::size_t index) const {
    const auto found = values_.find(name);
    if (found == values_.end() || found->second.size() <= index)
        throw UsageError("'kelvctl " + command_ + "' needs --" + name + "; see 'kelvctl " + command_ + " --help'");
    return found->second[index];
}

const std::vector<std::string>& Options::Positionals(std::size_t count, const std::string& what) const {
    if (positional_.size() != count)
        throw UsageError("'kelvctl " + command_ + "' takes exactly " + (count == 1 ? "one " : "two ") + what +
                         "; see 'kelvctl " + command_ + " --help'");
    return positional_;
}

std::string Options::Optional(const std::string& name, const std::string& fallback) const {
    const auto found = values_.find(name);
    return found == values_.end() || found->second.empty() ? fallback : found->second.front();
}

std::string LowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool ArgsAskForJson(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--json") return true;
    return false;
}

double ParseNumberOption(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw UsageError("--" + option + " expects a number, found \"" + text + "\"");
    return value;
}

int ParseIntegerOption(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError("--" + option + " expects a whole number (decimal or 0x hex), found \"" + text + "\"");
    return static_cast<int>(value);
}

}  // namespace kelvctl
