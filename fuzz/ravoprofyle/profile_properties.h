// Properties every profile the library accepts or writes must have, shared
// by the parser and the rewrite targets. Each failed property aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/profile_writer.h"

namespace kelvfuzz {

// `profile` was parsed from the `size` bytes at `file`: it is cut to the
// declared size, its entries are the file's table, and every tag lies after
// the table and inside the declared size.
void CheckTagsInBounds(const uint8_t* file, std::size_t size, const ravoprofyle::IccProfile& profile);

// True when one of the replacements has this signature.
bool IsReplaced(uint32_t signature, const std::vector<ravoprofyle::TagReplacement>& replacements);

// `out` is `before` rewritten with `replacements`: its size field is its
// length, it parses, its header is the old one but for size and profile ID
// (recomputed when there was one), the kept tags are in their order byte for
// byte, and each replaced signature appears once, in the place of its first
// entry (or at the end), holding the new data.
void CheckRewrite(const ravoprofyle::IccProfile& before, const std::vector<ravoprofyle::TagReplacement>& replacements,
                  const std::vector<uint8_t>& out);

}  // namespace kelvfuzz
