// Helpers shared by the gamut tests: an empty log, profile headers made to
// measure, and the lines of the log after a call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvapi.h"

namespace kelvapi::test {

// Empties the log file (creating its folder), so that the next call's
// records are the only ones and no permission record precedes them.
void ClearLog();

// The log's messages, and the last one ("" when none).
std::vector<std::string> LogMessages();
std::string LastLogMessage();

// length bytes: a 128-byte header (when it fits) with the big-endian size
// field set to declaredSize and signature at 36, then zeros.
std::string IccBytes(std::size_t length, uint32_t declaredSize, const char* signature = "acsp");

// A header-only profile that passes the header check.
std::string ValidIccBytes(std::size_t length = 132);

// Writes bytes to a file named by a narrow path (as the library reads it).
void WriteNarrow(const std::string& narrowPath, const std::string& bytes);
std::string ReadNarrow(const std::string& narrowPath);
bool ExistsNarrow(const std::string& narrowPath);

// Primaries of an ideal Display P3 panel (XYZ of red, green, blue, white D65).
extern const double kDisplayP3PanelXYZ[12];

// The settings a host fills for a 6500 K call on the Display P3 panel with
// the given gamut and profile path (identity input ramps, words "W1" "W2").
ColorSettings GamutHostSettings(uint32_t gamutMode, const char* icmPath);

// x, y of an XYZ triple.
void Chromaticity(const double* xyz, double& x, double& y);

// The record as the MHC2 stage starts it.
MHC2Matrix Identity();

// The identity with its 3x3 part replaced by a kernel's row-major result, as
// the stage leaves it after a successful kernel call.
MHC2Matrix RecordWithConversion(const double (&conversion)[9]);

// A record of recognisable bytes, to show a buffer was not written.
MHC2Matrix MarkerRecord();

bool SameRecord(const MHC2Matrix& a, const MHC2Matrix& b);

// A backup of that name in the backup folder, and nothing else of that name;
// and its removal.
void PutBackup(const std::string& fileName, const std::string& bytes);
void RemoveBackup(const std::string& fileName);

}  // namespace kelvapi::test
