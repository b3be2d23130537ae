// kelvctl status: the name and meaning of a status code.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "tools/kelvctl/commands/command_common.h"
#include "tools/kelvctl/commands/commands.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/library/status_names.h"

namespace kelvctl {

namespace {

const char kHelp[] =
    "usage: kelvctl status CODE [--json]\n"
    "\n"
    "Names and explains a status of KELVAPI or of one of its siblings (RavoLumora,\n"
    "RavoProfyle, RavoChromat), given in decimal (2097153, -1) or hexadecimal (0x200001,\n"
    "0xFFFFFFFF for -1).\n"
    "\n"
    "  --json  print the status as one JSON document\n"
    "\n"
    "Exit code: 0 a known status, 1 a value no component uses, 2 not a number.\n"
    "\n"
    "Example:\n"
    "  kelvctl status 0x52500040\n";

// Decimal, or 0x hex read as the 32-bit pattern (0xFFFFFFFF is -1).
int32_t ParseStatusCode(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) {
        const unsigned long long value = std::strtoull(text.c_str() + 2, &end, 16);
        if (end != nullptr && *end == '\0' && errno == 0 && value <= 0xFFFFFFFFull && text.size() > 2)
            return static_cast<int32_t>(static_cast<uint32_t>(value));
    } else {
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end != nullptr && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= 0xFFFFFFFFll)
            return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    throw UsageError("CODE must be a decimal or 0x hexadecimal 32-bit number, found \"" + text + "\"");
}

}  // namespace

int RunStatus(const Args& args) {
    const Options options("status", args, {{"json", 0}});
    if (options.help()) {
        PrintOut(kHelp);
        return kExitOk;
    }
    const int32_t status = ParseStatusCode(options.Positionals(1, "CODE").front());
    const bool known = std::string(DescribeStatus(status).name) != "unknown status";
    if (options.Has("json")) {
        Json json;
        json["command"] = "status";
        WriteStatusJson(json, status);
        json["known"] = known;
        PrintOut(JsonText(json) + "\n");
    } else {
        PrintOut(StatusLine(status) + "\n");
    }
    return known ? kExitOk : kExitStatus;
}

}  // namespace kelvctl
