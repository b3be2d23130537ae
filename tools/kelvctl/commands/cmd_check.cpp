// kelvctl check: CheckIcmHeader on a file.
#include <vector>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "kelvapi.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/library/library_output.h"
#include "tools/kelvctl/library/log_reader.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl check FILE [--json]\n"
    "\n"
    "Calls CheckIcmHeader: status 0 when FILE has a well-formed ICC header (128 bytes, the\n"
    "'acsp' signature, a declared size equal to the file's length). On failure kelvctl\n"
    "prints the reason: what the file itself shows, and the lines the library logged.\n"
    "\n"
    "  --json  print the result as one JSON document\n"
    "\n"
    "Exit code: 0 accepted, 1 refused (the status says how), 2 bad command line, 4 library\n"
    "not loadable.\n"
    "\n"
    "Example:\n"
    "  kelvctl check laptop.icc\n";
}

int RunCheck(const Args& args) {
    const Options options("check", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    const std::string& file = options.Positionals(1, "FILE").front();
    const bool json = options.Has("json");

    RefuseSpecialFile(file);
    const std::string libraryFile = LibraryPathArgument(file);
    KelvapiLibrary library;
    const auto check = library.Export<KelvapiCheckIcmHeaderFn>("CheckIcmHeader");
    PrepareLogFolder();
    const std::size_t logBefore = LogFileSize();
    int32_t status = 0;
    {
        LibraryOutputToStderr quiet(json);
        status = check(libraryFile.c_str());
    }
    const std::vector<std::string> logged = status == 0 ? std::vector<std::string>() : LogLinesSince(logBefore);
    const std::string reason = status == 0 ? std::string() : HeaderProblem(file);
    if (json) {
        Json w;
        w["command"] = "check";
        w["export"] = "CheckIcmHeader";
        w["file"] = file;
        w["library"] = library.path();
        WriteStatusJson(w, status);
        w["reason"] = reason.empty() ? Json(nullptr) : Json(reason);
        w["logged"] = logged;
        w["logFile"] = LogFilePath();
        PrintOut(JsonText(w) + "\n");
    } else {
        std::string report = file + (status == 0 ? ": a well-formed ICC profile header\n" : ": not accepted\n") + StatusReport(status);
        if (!reason.empty()) report += "reason: " + reason + "\n";
        if (!logged.empty()) {
            report += "the library logged (" + LogFilePath() + "):\n";
            for (const std::string& line : logged) report += "  " + line + "\n";
        }
        PrintOut(report);
    }
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
