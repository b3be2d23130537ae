// kelvctl: drives every export of KELVAPI from the command line, loading the
// library from its own folder as a host does.
#include <exception>
#include <string>
#include <vector>

#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/io/options.h"
#include "tools/kelvctl/panel/panel.h"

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
    "  panels        list the connected displays' EDIDs and the outputs apply can set\n"
    "  apply         program the ramp for a temperature on a real display (--reset undoes it)\n"
    "  sweep         check a panel across a temperature range: report, CSV and chromaticity plot\n"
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
    "or did not keep the ramp (apply).\n";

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
    {"sweep", kelvctl::RunSweep},
    {"associate", kelvctl::RunAssociate}, {"associations", kelvctl::RunAssociations}, {"dissociate", kelvctl::RunDissociate},
};

// The message on standard error, and with --json also as one document on
// standard output, so that a program reading it always gets JSON.
int Fail(int code, const std::string& message, bool json) {
    kelvctl::PrintErr("kelvctl: error: " + message + "\n");
    if (json) kelvctl::PrintErrorJson(message, code);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        kelvctl::PrintErr(kUsage);
        return kelvctl::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        kelvctl::PrintOut(kUsage);
        kelvctl::PrintOut("log file of this build: " + kelvctl::LogFilePath() + "\n");
        return kelvctl::kExitOk;
    }
    if (args[0] == "--version" || args[0] == "version") {
        if (kelvctl::ArgsAskForJson(args)) kelvctl::PrintOut("{\"command\":\"version\",\"version\":\"" KELVCTL_VERSION "\"}\n");
        else kelvctl::PrintOut("kelvctl " KELVCTL_VERSION "\n");
        return kelvctl::kExitOk;
    }
    const bool json = kelvctl::ArgsAskForJson(args);
    try {
        for (const Command& command : kCommands)
            if (args[0] == command.name) return command.run(kelvctl::Args(args.begin() + 1, args.end()));
        return Fail(kelvctl::kExitUsage, "unknown command \"" + args[0] + "\"; see 'kelvctl --help'", json);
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
