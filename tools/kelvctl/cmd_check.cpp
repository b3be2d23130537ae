// kelvctl check: CheckIcmHeader on a file.
#include "command_common.h"
#include "commands.h"
#include "kelvapi.h"
#include "kelvapi_library.h"
#include "library_output.h"
#include "options.h"

namespace kelvctl {

namespace {
const char kHelp[] =
    "usage: kelvctl check FILE [--json]\n"
    "\n"
    "Calls CheckIcmHeader: status 0 when FILE has a well-formed ICC header (128 bytes, the\n"
    "'acsp' signature, a declared size equal to the file's length). On failure the library\n"
    "logs the reason.\n";
}

// The command line is handled first, so the help text and a wrong number of files are dealt with
// before KelvapiLibrary is constructed. Exit codes keep two outcomes apart: a file the library
// turned down ends in kExitStatus, while a malformed command line leaves through UsageError.
int RunCheck(const Args& args) {
    const Options options("check", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    if (options.positional().size() != 1)
        throw UsageError("'kelvctl check' takes exactly one FILE; see 'kelvctl check --help'");
    const std::string& file = options.positional().front();
    const bool json = options.Has("json");

    KelvapiLibrary library;
    const auto check = library.Export<KelvapiCheckIcmHeaderFn>("CheckIcmHeader");
    PrepareLogFolder();
    int32_t status = 0;
    {
        // The guard covers the inner block only, so it is gone before the result is printed.
        // status is declared outside the block because it has to outlive the guard.
        LibraryOutputToStderr quiet(json);
        status = check(file.c_str());
    }
    if (json) {
        JsonWriter w;
        w.BeginObject();
        w.Key("command").String("check");
        w.Key("export").String("CheckIcmHeader");
        w.Key("file").String(file);
        w.Key("library").String(library.path());
        WriteStatusJson(w, status);
        w.Key("logFile").String(LogFilePath());
        w.EndObject();
        PrintOut(w.text() + "\n");
    } else {
        PrintOut(file + (status == 0 ? ": a well-formed ICC profile header\n" : ": not accepted\n") + StatusReport(status) +
                 (status == 0 ? std::string() : "the library logged the reason in " + LogFilePath() + "\n"));
    }
    // Any nonzero status becomes the same exit code; the exact value appears only in the printed
    // output.
    return status == 0 ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
