// Scratch folders belong to the scope that made them: a test, a test suite
// (made in its set-up) or the whole program. A scope that passed takes its
// folders with it; one that failed leaves them for a look.
#pragma once

#include <filesystem>

namespace kelvapi::test {

// Called by the GoogleTest listener at the start and end of each suite and
// test; the program's own scope is always open.
void BeginScratchScope();
void EndScratchScope(bool passed);

}  // namespace kelvapi::test
