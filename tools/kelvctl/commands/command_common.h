// Pieces the commands share: the status in both output forms, the log
// note, the library call preamble.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kelvctl/report/json_output.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

// "status": {"value": .., "hex": .., "name": .., "meaning": ..}
void WriteStatusJson(Json& json, int32_t status);

// "status: ERR_... (0x...): meaning".
std::string StatusReport(int32_t status);

// Makes sure the log folder exists and says so on standard error when it had
// to create it or could not.
void PrepareLogFolder();

// "%.4f" and friends without iostream state.
std::string Format(const char* format, double value);

void WritePanelJson(Json& json, const Panel& panel, const std::string& file);

}  // namespace kelvctl
