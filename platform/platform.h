// The few operating-system services the library needs, behind one interface:
// platform_win32.cpp implements it with the Win32 API, platform_posix.cpp
// with POSIX (dlopen, chmod, build-time paths).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>

namespace kelvapi::platform {

using ModuleHandle = void*;

// Wide paths are limited as the Win32 buffers are: 260 characters with the NUL.
constexpr std::size_t kMaxWidePath = 260;

enum class Sibling { Engine, Profile, Kernel };

// The file name of a sibling library ("RavoLumora.dll" / "libRavoLumora.so").
const wchar_t* SiblingFileName(Sibling sibling);

// Full path of this library's own module, without taking a reference on it.
// False when it cannot be found.
bool OwnModulePath(std::wstring& path);

// The platform's directory separator for composing sibling paths.
wchar_t PathSeparator();

// Where the loader looks for the siblings' own dependencies; null restores
// the standard search order. Nothing to do on POSIX.
void SetLibrarySearchFolder(const wchar_t* folder);

// Loads a module (a full path, or a bare file name for the standard search),
// looks up an entry point by name, drops one reference.
ModuleHandle LoadModule(const std::wstring& pathOrName);
void* FindEntryPoint(ModuleHandle module, const char* name);
void ReleaseModule(ModuleHandle module);

// File helpers taking wide paths.
bool FileExists(const wchar_t* path);
bool CopyFileOverwriting(const wchar_t* source, const wchar_t* destination);

// Grants the group Everyone modify access to the file, at once: on Windows
// by merging an Everyone entry into the file's DACL (icacls is started, not
// waited for, only when that fails), on POSIX by chmod. Acts only on a
// regular file with a single link, never through a link in the final
// component (platform/own_file.h).
enum class PermissionOutcome { Granted, AlreadyGranted, ToolStarted, Refused, Failed };
PermissionOutcome GrantEveryoneModify(const wchar_t* path);

// Narrow text to wide, in the code page every step of the library reads
// narrow paths in: the ANSI code page on Windows, byte for byte on POSIX.
// Writes at most capacity characters including the NUL; false when it does
// not fit (the output is then empty).
bool NarrowToWide(const char* text, wchar_t* out, std::size_t capacity);
std::wstring NarrowToWide(const char* text);

// The inverse, for log messages that show a wide path.
std::string WideToNarrow(const wchar_t* text);

// Standard output, narrow and wide (wide formats use %ls for wide strings).
void PrintOut(const char* format, ...);
void PrintOutWide(const wchar_t* format, ...);

// Local time without the shared buffer of std::localtime.
bool ToLocalTime(std::time_t time, std::tm& out);

// The fixed locations: the log file and the backup profile folder (with its
// trailing separator). On POSIX they are fixed at build time, and a leading
// "~/" names the home folder of the process's user.
const char* LogFilePath();
const char* BackupFolder();

// Creates the log file's missing folders, so the first call works without
// any set-up. POSIX: each missing one private to the user. Windows: every
// folder from C:\ProgramData down is found or made as a plain folder (no
// junction or other reparse point on the way), and a folder made gets an
// access list that lets no other user add, rename or remove its entries
// (platform/log_folder_win32.cpp). A folder that cannot be made leaves the
// log's creation to fail as before.
void EnsureLogFolder();

// Windows: false when something on the way to the log's folder is not a
// plain folder (a junction planted at C:\ProgramData\Ravo, for one), so the
// log is never created or truncated through it. A missing folder is no
// plant. Always true on POSIX, where the log lies under the user's own home.
bool LogFolderChainIsPlain();

}  // namespace kelvapi::platform
