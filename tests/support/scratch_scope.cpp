#include "support/scratch_scope.h"

#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "support/scratch_install.h"

namespace fs = std::filesystem;

namespace kelvapi::test {

namespace {

const char* const kLeftoverList = "leftover.txt";

struct ScratchScopes {
    std::mutex mutex;
    std::vector<std::vector<fs::path>> open{1};
};

// Never destroyed: folders may be registered from static objects' set-up and
// the last scope ends from the listener, after which nothing else runs here.
ScratchScopes& Scopes() {
    static ScratchScopes* scopes = new ScratchScopes;
    return *scopes;
}

}  // namespace

void RegisterScratch(const fs::path& folder) {
    ScratchScopes& scopes = Scopes();
    const std::lock_guard<std::mutex> lock(scopes.mutex);
    scopes.open.back().push_back(folder);
}

void BeginScratchScope() {
    ScratchScopes& scopes = Scopes();
    const std::lock_guard<std::mutex> lock(scopes.mutex);
    scopes.open.emplace_back();
}

void EndScratchScope(bool passed) {
    ScratchScopes& scopes = Scopes();
    const std::lock_guard<std::mutex> lock(scopes.mutex);
    std::vector<fs::path> folders = std::move(scopes.open.back());
    scopes.open.pop_back();
    if (scopes.open.empty()) scopes.open.emplace_back();
    if (!passed) return;
    for (const fs::path& folder : folders) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        // On Windows a module still loaded (a sibling the library keeps after
        // a failed call) holds its folder until the program ends: the folder
        // is listed for the sweep that runs after the tests
        // (tests/support/sweep_scratch.cmake).
        if (fs::exists(folder, ignored)) {
            const fs::path relative = folder.lexically_relative(ScratchRoot());
            std::ofstream list(ScratchRoot() / kLeftoverList, std::ios::app);
            list << relative.generic_string() << "\n";
        }
    }
}

}  // namespace kelvapi::test
