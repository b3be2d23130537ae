// Where a command takes its panel from: a panel file (--panel), a display's
// EDID (--panel-edid FILE | auto | auto:CONNECTOR) or an ICC display profile
// (--panel-icc). Each gives the same Panel record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colorimetry/colour3.h"
#include "tools/kelvctl/io/options.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

// The three options, for a command's option table.
extern const std::vector<OptionSpec> kPanelSourceOptions;

// The help lines describing them.
extern const char kPanelSourceHelp[];

struct PanelSource {
    Panel panel;
    std::string kind;    // "panel", "edid" or "icc"
    std::string origin;  // the file (or registry key) the panel came from
    // What was read leniently (an EDID's extra blocks, its primaries'
    // order); each is also printed on standard error as it is read.
    std::vector<std::string> warnings;
};

// Exactly one of the options must be given; UsageError otherwise,
// InputError for an unreadable or malformed source.
PanelSource LoadPanelSource(const Options& options);

PanelSource PanelFromEdidFile(const std::string& path);
PanelSource PanelFromEdidBytes(const std::vector<uint8_t>& bytes, const std::string& origin);
// "auto" or "auto:CONNECTOR": the connected display's EDID; messages name
// the option as the user typed it.
PanelSource PanelFromConnectedEdid(const std::string& choice, const std::string& option = "--panel-edid");
PanelSource PanelFromIccFile(const std::string& path);

// The panel record for primaries and white given as chromaticities: the
// white at Y = 1 and each primary at the luminance that sums to it.
// InputError (naming source) when the white lies outside the primaries.
Panel PanelFromChromaticities(const std::string& name, const kelvapi::colour3::Chromaticity (&rgbw)[4],
                              const std::string& source);

}  // namespace kelvctl
