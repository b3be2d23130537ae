#include "kelvapi/gamut/profile_path.h"

#include <cstdio>

namespace kelvapi {

const char* PrintablePath(const char* path) { return path != nullptr ? path : "(null)"; }

bool CanOpenForReading(const char* path) {
    if (path == nullptr) return false;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace kelvapi
