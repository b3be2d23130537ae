// The files kelvctl writes and reads besides the panel: ramp CSV, the SVG
// plot, and an all-or-nothing file write.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kelvctl/report/ramp_tables.h"

namespace kelvctl {

// Writes the bytes to a temporary file beside the target and renames it into
// place, so that a failed write never leaves a half-written file behind.
// Throws InputError (naming the file) when it cannot.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// Text made safe for SVG and XML content and attributes: the five markup
// characters escaped, control characters other than tab dropped.
std::string XmlEscape(const std::string& text);

// One row per entry: "index,red,green,blue" (several tables side by side as
// "index,<table>_red,...").
std::string RampCsv(const std::vector<RampTable>& tables);

// 3 x 256 u16 ramps, red, green, blue.
using Ramps16 = std::array<std::array<uint16_t, 256>, 3>;

std::string Ramps16Csv(const Ramps16& ramps);
// Reads "index,red,green,blue" rows 0 to 255 (an optional header line
// first); throws InputError naming the line.
Ramps16 ParseRamps16Csv(const std::string& text, const std::string& sourceName);

// The three curves of every table against their input, with the identity
// for reference; values normalised to the table's full scale.
std::string RampSvg(const std::vector<RampTable>& tables, const std::string& title);

}  // namespace kelvctl
