// Small file helpers for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvapi::test {

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh, empty folder <scratch root>/<name>/, removed once its test passed.
std::filesystem::path FreshFolder(const std::string& name);

// The backup profile folder of this build (created when missing).
std::filesystem::path BackupFolder();

// A path as the narrow string the library's exports take.
std::string NarrowPath(const std::filesystem::path& path);

// A file of the build machine as the library's narrow path arguments see it
// (Wine shows the machine's root as drive Z:).
std::string HostPathOf(const std::string& posixPath);

// The id of a process that has exited, as a gone writer's leftover names it.
uint64_t GoneProcessId();

}  // namespace kelvapi::test
