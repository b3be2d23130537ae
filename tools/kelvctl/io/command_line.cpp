#include "tools/kelvctl/io/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <CLI/CLI.hpp>

namespace kelvctl {

namespace {

std::string SeeHelp(const std::string& command) { return "; see 'kelvctl " + command + " --help'"; }

std::string ValuesNeeded(const OptionSpec& spec) {
    return "option --" + std::string(spec.name) + " needs " + std::to_string(spec.values) +
           (spec.values == 1 ? " value" : " values");
}

// CLI11 names the option at the start of its message ("--words: ...", or
// "json was given a disallowed flag override").
const OptionSpec* SpecNamedIn(const std::string& message, const std::vector<OptionSpec>& specs) {
    const std::size_t end = message.find_first_of(": ");
    std::string name = message.substr(0, end);
    if (name.compare(0, 2, "--") == 0) name.erase(0, 2);
    for (const OptionSpec& spec : specs)
        if (name == spec.name) return &spec;
    return nullptr;
}

}  // namespace

Options::Options(const std::string& command, const std::vector<std::string>& args, const std::vector<OptionSpec>& specs)
    : command_(command) {
    CLI::App app("kelvctl " + command, "kelvctl " + command);
    // Each command prints its own help text; unknown options are reported
    // below in kelvctl's words, naming the command.
    app.set_help_flag();
    app.allow_extras();
    app.add_flag("-h,--help", help_);
    // A value that is itself an option ("--csv --json") is a forgotten value,
    // not a file name.
    std::string valueError;
    std::map<std::string, CLI::Option*> added;
    for (const OptionSpec& spec : specs) {
        const std::string flag = "--" + std::string(spec.name);
        if (spec.values == 0) {
            added[spec.name] = app.add_flag(flag)->disable_flag_override();
            continue;
        }
        const std::string needed = ValuesNeeded(spec);
        added[spec.name] = app.add_option(flag)
                               ->expected(spec.values)
                               ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                               ->check(CLI::Validator(
                                   [&valueError, needed](std::string& value) {
                                       if (value.size() > 2 && value.compare(0, 2, "--") == 0)
                                           valueError = needed + ", found " + value;
                                       return valueError.empty() ? std::string() : valueError;
                                   },
                                   "", "not an option"));
    }
    app.add_option("arguments", positional_);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ValidationError&) {
        throw UsageError(valueError + SeeHelp(command));
    } catch (const CLI::ArgumentMismatch& error) {
        const OptionSpec* spec = SpecNamedIn(error.what(), specs);
        if (spec == nullptr) throw UsageError(std::string(error.what()) + SeeHelp(command));
        if (spec->values == 0) throw UsageError("option --" + std::string(spec->name) + " takes no value" + SeeHelp(command));
        throw UsageError(ValuesNeeded(*spec) + SeeHelp(command));
    } catch (const CLI::ParseError& error) {
        throw UsageError(std::string(error.what()) + SeeHelp(command));
    }
    for (const std::string& extra : app.remaining())
        if (extra != "--") throw UsageError("unknown option " + extra + " for 'kelvctl " + command + "'" + SeeHelp(command));

    for (const OptionSpec& spec : specs) {
        const CLI::Option* option = added[spec.name];
        if (option->count() == 0) continue;
        const std::size_t once = spec.values == 0 ? 1 : static_cast<std::size_t>(spec.values);
        if (option->count() > once) throw UsageError("option --" + std::string(spec.name) + " given twice" + SeeHelp(command));
        if (option->count() < once) throw UsageError(ValuesNeeded(spec) + SeeHelp(command));
        values_[spec.name] = spec.values == 0 ? std::vector<std::string>() : option->results();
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
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--json") return true;
    }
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
