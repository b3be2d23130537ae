// The command line of one kelvctl command, parsed by CLI11: "--name value" or
// "--name=value" (a fixed number of values per option), bare flags and
// positional arguments.
//
// A command declares its options as a list and reads them back by name:
//
//     const Options options("history", args, {{"json", 0}, {"steps", 1}});
//     if (options.help()) { PrintOut(kHelp); return kExitOk; }
//     const std::string profile = options.Positionals(1, "PROFILE").front();
//     if (options.Has("steps")) steps = ParseIntegerOption("steps", options.Required("steps"));
//
// Each command keeps its help text as a string beside its code (the README's
// blocks and the man page are made from it); "--help" and "-h" are always
// accepted. A usage error is thrown as UsageError, which main turns into exit
// code 2 (and a JSON error document when --json was given).
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvctl {

// A bad command line; the message says what to change.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    const char* name;  // without the leading "--"
    int values;        // 0 for a flag
};

class Options {
public:
    // Throws UsageError for unknown, repeated or incomplete options.
    Options(const std::string& command, const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

    bool help() const { return help_; }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The option's first (or index-th) value; UsageError when it is absent.
    const std::string& Required(const std::string& name, std::size_t index = 0) const;
    std::string Optional(const std::string& name, const std::string& fallback) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // The positional arguments when there are exactly `count` (one or two)
    // of them; otherwise a UsageError that names them as `what`.
    const std::vector<std::string>& Positionals(std::size_t count, const std::string& what) const;
    const std::string& command() const { return command_; }

private:
    std::string command_;
    bool help_ = false;
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

// ASCII lower case, for names matched without regard to case (gamut, vendor).
std::string LowerCase(const std::string& text);

// True when the command line asks for JSON output, so that even a usage
// error is reported as a JSON document.
bool ArgsAskForJson(const std::vector<std::string>& args);

// Whole-string number parsing for option values; UsageError naming the
// option when the text is not a number.
double ParseNumberOption(const std::string& option, const std::string& text);
// Decimal or 0x-prefixed hexadecimal, within 32-bit signed range.
int ParseIntegerOption(const std::string& option, const std::string& text);

}  // namespace kelvctl
