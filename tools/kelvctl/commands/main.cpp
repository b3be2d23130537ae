// kelvctl: drives every export of KELVAPI from the command line, loading the
// library from its own folder as a host does.
#include <exception>
#include <utility>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/utf8.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/report/json_output.h"

namespace {

const char kUsage[] =
    "usage: kelvctl COMMAND [OPTIONS]      (kelvctl COMMAND --help for each)\n"
    "\n"
    "  ramp          one ramp export (KELVAPI_WIN/CUI/AMD/NV/IGCL/QCOM) for a panel at a\n"
    "                colour temperature, optionally writing a target gamut into a profile\n"
    "  factory       KELVAPI_Factory on ramps from a CSV file\n"
    "  gamut         CreateGamutMapping: an MHC2 matrix for a target gamut into a profile\n"
    "  check         CheckIcmHeader on a file\n"
    "  make-profile  write a minimal ICC v4 display profile for a panel\n"
    "  panel         write a panel file from a display's EDID or an ICC display profile\n"
    "  panels        list the connected displays' EDIDs and the outputs apply sets, with their panels\n"
    "  apply         program the ramp for a temperature on the real displays (--reset undoes it)\n"
    "  sweep         check a panel across a temperature range: report, CSV and chromaticity plot\n"
    "  chart         write a test chart of white, black and greys for Argyll's dispread\n"
    "  verify        judge colorimeter readings of the chart: white against the target, grey\n"
    "                balance in CIEDE2000, the effective gamma\n"
    "  keep          store the ramp for a temperature in a profile (vcgt, MHC2 LUTs or both)\n"
    "  load-vcgt     load a profile's vcgt onto a display, as a calibration loader does\n"
    "  associate     make a profile the display's own and its default (colord, X11, Windows)\n"
    "  associations  list each output's profiles and its default\n"
    "  dissociate    take a profile away from the outputs again\n"
    "  show          read a profile back: header, profile ID, every tag decoded\n"
    "  diff          compare two profiles tag by tag\n"
    "  history       list the backups kelvctl kept of a profile before editing it\n"
    "  undo          put a profile's bytes from before an edit back\n"
    "  status        name and explain a status code\n"
    "\n"
    "Every command takes --json (one JSON document on standard output, errors too) and\n"
    "--help; options are written --name value or --name=value. 'kelvctl --version' prints\n"
    "the version.\n"
    "\n"
    "kelvctl loads KELVAPI from its own folder; the library loads its siblings from there.\n"
    "Exit codes: 0 status 0, 1 another status, 2 bad command line, 3 bad input file or\n"
    "unwritable output, 4 library not loadable, 5 unexpected error, 6 the display refused\n"
    "or did not keep the ramp (apply, load-vcgt).\n";

struct Command {
    const char* name;
    int (*run)(const kelvctl::Args&);
};

const Command kCommands[] = {
    {"ramp", kelvctl::RunRamp},       {"factory", kelvctl::RunFactory},          {"gamut", kelvctl::RunGamut},
    {"check", kelvctl::RunCheck},     {"make-profile", kelvctl::RunMakeProfile}, {"show", kelvctl::RunShow},
    {"diff", kelvctl::RunDiff},       {"history", kelvctl::RunHistory},          {"undo", kelvctl::RunUndo},
    {"status", kelvctl::RunStatus},
    {"panel", kelvctl::RunPanel},       {"panels", kelvctl::RunPanels},            {"apply", kelvctl::RunApply},
    {"sweep", kelvctl::RunSweep},     {"chart", kelvctl::RunChart},              {"verify", kelvctl::RunVerify},
    {"keep", kelvctl::RunKeep},       {"load-vcgt", kelvctl::RunLoadVcgt},
    {"associate", kelvctl::RunAssociate}, {"associations", kelvctl::RunAssociations}, {"dissociate", kelvctl::RunDissociate},
};

// The message on standard error, and with --json also as one document on
// standard output, so that a program reading it always gets JSON.
int Fail(int code, const std::string& message, bool json) {
    kelvctl::PrintErr("kelvctl: error: " + message + "\n");
    if (json) kelvctl::PrintErrorJson(message, code);
    return code;
}

int PrintUsage() {
    kelvctl::PrintOut(kUsage);
    kelvctl::PrintOut("log file of this build: " + kelvctl::LogFilePath() + "\n");
    return kelvctl::kExitOk;
}

int PrintVersion(bool json) {
    if (json) kelvctl::PrintOut(kelvctl::JsonText({{"command", "version"}, {"version", KELVCTL_VERSION}}) + "\n");
    else kelvctl::PrintOut("kelvctl " KELVCTL_VERSION "\n");
    return kelvctl::kExitOk;
}

// The top level of the command line: -h/--help, --version (with --json) and
// the commands. Everything after a command's name is that command's own, read
// by its Options.
int Dispatch(const std::vector<std::string>& args) {
    CLI::App app("kelvctl", "kelvctl");
    app.set_help_flag();
    app.allow_extras();
    app.require_subcommand(0, 1);
    bool help = false, version = false, json = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_flag("--json", json);
    std::vector<std::pair<CLI::App*, const Command*>> commands;
    for (const Command& command : kCommands) {
        CLI::App* sub = app.add_subcommand(command.name);
        sub->set_help_flag();
        sub->prefix_command();
        commands.emplace_back(sub, &command);
    }
    CLI::App* helpCommand = app.add_subcommand("help");
    helpCommand->prefix_command();
    CLI::App* versionCommand = app.add_subcommand("version");
    versionCommand->prefix_command();

    // CLI11 reads the top level up to the command's name; what follows is
    // the command's own, word for word ("--" included).
    std::size_t name = 0;
    while (name < args.size() && !args[name].empty() && args[name][0] == '-') ++name;
    const std::size_t topLevel = name < args.size() ? name + 1 : name;
    std::vector<std::string> reversed(args.rend() - static_cast<std::ptrdiff_t>(topLevel), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        throw kelvctl::UsageError(std::string(error.what()) + "; see 'kelvctl --help'");
    }
    if (version || versionCommand->parsed()) return PrintVersion(kelvctl::ArgsAskForJson(args));
    for (const auto& entry : commands) {
        if (!entry.first->parsed()) continue;
        kelvctl::Args own(args.begin() + static_cast<std::ptrdiff_t>(topLevel), args.end());
        // "kelvctl --json ramp ..." and "kelvctl --help ramp" mean the same as
        // with the option after the command's name.
        if (json) own.insert(own.begin(), "--json");
        if (help) own.insert(own.begin(), "--help");
        return entry.second->run(own);
    }
    if (help || helpCommand->parsed()) return PrintUsage();
    const std::vector<std::string> extras = app.remaining(false);
    if (extras.empty()) throw kelvctl::UsageError("no command given; see 'kelvctl --help'");
    if (extras.front().size() > 1 && extras.front()[0] == '-')
        throw kelvctl::UsageError("unknown option " + extras.front() + "; see 'kelvctl --help'");
    throw kelvctl::UsageError("unknown command \"" + extras.front() + "\"; see 'kelvctl --help'");
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
        kelvctl::PrintErr(kUsage);
        return kelvctl::kExitUsage;
    }
    const bool json = kelvctl::ArgsAskForJson(args);
    try {
        return Dispatch(args);
    } catch (const kelvctl::UsageError& error) {
        return Fail(kelvctl::kExitUsage, error.what(), json);
    } catch (const kelvctl::InputError& error) {
        return Fail(kelvctl::kExitInput, error.what(), json);
    } catch (const kelvctl::DisplayError& error) {
        return Fail(kelvctl::kExitDisplay, error.what(), json);
    } catch (const kelvctl::LibraryError& error) {
        return Fail(kelvctl::kExitLibrary, error.what(), json);
    } catch (const std::exception& error) {
        return Fail(kelvctl::kExitUnexpected, error.what(), json);
    } catch (...) {
        return Fail(kelvctl::kExitUnexpected, "unexpected error", json);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!kelvctl::CommandLineArguments(argc, argv, args))
        return Fail(kelvctl::kExitUsage, "the command line cannot be read as Unicode", false);
    return Run(args);
}
