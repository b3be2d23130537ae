#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "kelvapi/common/export_guard.h"
#include "support/log_file.h"

namespace {

TEST(GuardExport, TurnsAnyExceptionIntoTheGeneralStatusAndALogLine) {
    kelvapi::test::EnsureLogFolder();
    std::error_code ignored;
    std::filesystem::remove(kelvapi::test::LogFilePath(), ignored);

    EXPECT_EQ(kelvapi::GuardExport([]() -> int32_t { throw std::runtime_error("disk on fire"); }),
              kelvapi::ERR_GENERAL);
    EXPECT_EQ(kelvapi::GuardExport([]() -> int32_t { throw 42; }), kelvapi::ERR_GENERAL);
    EXPECT_EQ(kelvapi::GuardExport([]() -> int32_t { return 0x200003; }), 0x200003);

    const std::vector<std::string> messages = kelvapi::test::ReadLogMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Unexpected failure: disk on fire\n");
    EXPECT_EQ(messages[2], "Unexpected failure: unknown exception\n");
}

}  // namespace
