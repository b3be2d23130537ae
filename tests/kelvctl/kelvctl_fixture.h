// Shared helpers of the kelvctl tests: the example files, kelvctl installed
// into a scratch folder beside KELVAPI and chosen siblings, its JSON output
// parsed back, and a small XML well-formedness check.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_process.h"
#include "support/scratch_install.h"

namespace kelvctl::test {

// "kelvctl.exe" / "kelvctl".
std::string KelvctlFileName();

// An example file of the source tree as this platform's program opens it.
std::string ExampleFile(const std::string& relative);

// A path as kelvctl takes it on its command line.
std::string ArgPath(const std::filesystem::path& path);

// KELVAPI, the chosen siblings and kelvctl in <scratch root>/<scenario>/.
class KelvctlInstall {
public:
    explicit KelvctlInstall(const std::string& scenario,
                            const kelvapi::test::SiblingChoice& siblings = kelvapi::test::SiblingChoice());
    const std::filesystem::path& folder() const { return install_.folder(); }
    ProcessResult Run(const std::vector<std::string>& args) const;

private:
    kelvapi::test::ScratchInstall install_;
};

// kelvctl of the build's bin folder, beside the real siblings.
ProcessResult RunBuilt(const std::vector<std::string>& args);
// True when the bin folder holds all three real siblings.
bool RealSiblingsBuilt();

// kelvctl's JSON output as the tests walk it: a tree of plain values, members
// in document order.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in document order

    bool is(Kind k) const { return kind == k; }
    // The member of an object, or null when it has none of that name.
    const JsonValue* Find(const std::string& name) const;
};

// Parses standard output as one JSON document; a failure is reported with
// the output attached.
JsonValue ParseOutput(const ProcessResult& result);
// A member path "status.name" through objects.
const JsonValue& At(const JsonValue& root, const std::string& path);

// kelvctl's backup store pointed at a fresh scratch folder for the life of
// the object (XDG_STATE_HOME on POSIX, LOCALAPPDATA on Windows, which the
// kelvctl children inherit).
class ScratchBackupStore {
public:
    explicit ScratchBackupStore(const std::string& name);
    ~ScratchBackupStore();
    ScratchBackupStore(const ScratchBackupStore&) = delete;
    ScratchBackupStore& operator=(const ScratchBackupStore&) = delete;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string saved_;
    bool hadValue_ = false;
};

// Empty when the text is well-formed XML with one root element, else why not.
std::string XmlProblem(const std::string& text);

}  // namespace kelvctl::test
