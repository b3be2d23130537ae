// The kelvctl commands. Each takes the arguments after its name and returns
// the process exit code; bad input is thrown as UsageError, InputError or
// LibraryError and turned into a message and an exit code by main.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvctl {

enum ExitCode : int {
    kExitOk = 0,          // the export returned 0
    kExitStatus = 1,      // the export returned a non-zero status
    kExitUsage = 2,       // bad command line
    kExitInput = 3,       // an input file unreadable or malformed, or an output not writable
    kExitLibrary = 4,     // KELVAPI could not be loaded or lacks the export
    kExitUnexpected = 5,  // anything else
};

using Args = std::vector<std::string>;

int RunRamp(const Args& args);
int RunFactory(const Args& args);
int RunGamut(const Args& args);
int RunCheck(const Args& args);
int RunMakeProfile(const Args& args);
int RunPanel(const Args& args);
int RunPanels(const Args& args);
int RunApply(const Args& args);
int RunSweep(const Args& args);
int RunChart(const Args& args);
int RunVerify(const Args& args);
int RunKeep(const Args& args);
int RunLoadVcgt(const Args& args);
int RunShow(const Args& args);
int RunDiff(const Args& args);
int RunHistory(const Args& args);
int RunUndo(const Args& args);
int RunStatus(const Args& args);
int RunAssociate(const Args& args);
int RunAssociations(const Args& args);
int RunDissociate(const Args& args);

// Shared by the commands.
void PrintOut(const std::string& text);  // standard output
void PrintErr(const std::string& text);  // standard error

// none, srgb, adobe-rgb, dci-p3, display-p3 <-> the GamutMode value.
bool ParseGamut(const std::string& name, uint32_t& gamutMode);
const char* GamutTitle(uint32_t gamutMode);
// The option's own spelling of a gamut ("srgb"), whatever case was typed.
const char* GamutFlag(uint32_t gamutMode);

// {"error": message, "status": null, "exit": code} on standard output.
void PrintErrorJson(const std::string& message, int exitCode);

}  // namespace kelvctl
