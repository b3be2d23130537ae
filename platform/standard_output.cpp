// Narrow standard output, the same on every platform. Each line is flushed
// at once, so it keeps its place among the host's own output.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace kelvapi::platform {

void PrintOut(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace kelvapi::platform
