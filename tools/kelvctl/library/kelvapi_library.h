// KELVAPI loaded exactly as a host loads it: the library file beside this
// program, by its full path (LoadLibraryW / dlopen), exports looked up by
// name. kelvctl does not link the library.
#pragma once

#include <string>

#include "tools/kelvctl/library/loaded_module.h"

namespace kelvctl {

// The folder of the running program.
std::string ProgramFolder();

// "KELVAPI.dll" / "libKELVAPI.so".
std::string LibraryFileName();

class KelvapiLibrary {
public:
    // Loads the library from the program's folder; throws LibraryError.
    KelvapiLibrary();

    const std::string& path() const { return module_.path(); }

    // The export of that name; throws LibraryError when it is missing.
    template <typename Fn>
    Fn Export(const char* name) const {
        return reinterpret_cast<Fn>(module_.Lookup(name));
    }

private:
    LoadedModule module_;
};

// A path (UTF-8, as kelvctl holds every path) as KELVAPI takes it: bytes on
// POSIX; on Windows the ANSI code page, which kelvctl.exe's manifest makes
// UTF-8 (Windows 10 1903 and later). Under another code page the path is
// converted to it, or to its short (8.3) name when the code page cannot spell
// it; InputError when neither can name the file.
std::string LibraryPathArgument(const std::string& path);

// The diagnostic log KELVAPI writes.
std::string LogFilePath();

// The folder from which the library restores a profile it cannot open.
std::string LibraryBackupFolder();

// Creates the log file's folder when it is missing, since the library
// refuses every ramp and factory call without it. False when that failed.
bool EnsureLogFolder(std::string& note);

}  // namespace kelvctl
