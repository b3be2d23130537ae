// kelvctl names every status a call can end with, the siblings' included,
// from the project's status table; a value in no table is called unknown.
#include <gtest/gtest.h>

#include <string>

#include "siblings/ravochromat/ravochromat.h"
#include "siblings/ravolumora/ravolumora.h"
#include "siblings/ravoprofyle/ravoprofyle.h"
#include "tools/kelvctl/library/status_names.h"

namespace {

struct NameCase {
    int32_t status;
    const char* name;
    const char* line;  // the start of StatusLine
};

TEST(StatusNames, EveryLibraryStatusHasItsNameAndSentence) {
    const NameCase cases[] = {
        {KELVAPI_OK, "OK", "OK (0x0): success"},
        {KELVAPI_ERR_GENERAL, "ERR_GENERAL", "ERR_GENERAL (-1): "},
        {KELVAPI_ERR_LIBRARY_UNAVAILABLE, "ERR_LIBRARY_UNAVAILABLE", "ERR_LIBRARY_UNAVAILABLE (0x200002, 2097154): "},
        {LUMORA_ERR_INTERNAL, "LUMORA_ERR_INTERNAL", "LUMORA_ERR_INTERNAL (0x4c000a, 4980746): "},
        {RAVOPROFYLE_ERR_READ_ONLY, "RAVOPROFYLE_ERR_READ_ONLY", "RAVOPROFYLE_ERR_READ_ONLY (0x52500040, 1380974656): "},
        {RAVOPROFYLE_ERR_INTERNAL, "RAVOPROFYLE_ERR_INTERNAL", "RAVOPROFYLE_ERR_INTERNAL (0x525000ff, "},
        {RAVOCHROMAT_ERR_SINGULAR, "RAVOCHROMAT_ERR_SINGULAR", "RAVOCHROMAT_ERR_SINGULAR (0x430004, 4390916): "},
        {0x7001, "unknown status", "unknown status (0x7001, 28673): "},
        {-3, "unknown status", "unknown status (-3): "},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const kelvctl::StatusInfo info = kelvctl::DescribeStatus(c.status);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_FALSE(std::string(info.meaning).empty());
        EXPECT_EQ(kelvctl::StatusLine(c.status).rfind(c.line, 0), 0u) << kelvctl::StatusLine(c.status);
    }
}

}  // namespace
