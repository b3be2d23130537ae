// Little CMS doing the profile work of a gamut call: the benchmarks' outside
// reference for reading, editing and writing an ICC profile.
#pragma once

#include <string>

namespace kelvbench {

// Reads the profile into memory, opens it with Little CMS, writes a raw
// 'MHC2' tag of the size the profile library writes and a new description,
// and saves the profile over the same path. False on any failure.
bool LcmsEditAndSave(const std::string& path);

// Opens the profile from its file (header and tag table) and closes it.
bool LcmsOpenAndClose(const std::string& path);

}  // namespace kelvbench
