// Reading an input file that must be a regular file: a FIFO, a device or a
// folder given by mistake is refused at once instead of blocking or being
// read without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvctl {

// The whole file; InputError naming the path when it is not a regular file
// or cannot be read, or when it is larger than maxBytes.
std::vector<uint8_t> ReadRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace kelvctl
