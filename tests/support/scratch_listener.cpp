// Linked into every GoogleTest program (kelvapi_add_gtest): ends each test's,
// suite's and the program's scratch scope with its result.
#include <gtest/gtest.h>

#include "support/scratch_scope.h"

namespace {

class ScratchListener : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { kelvapi::test::BeginScratchScope(); }
    void OnTestStart(const ::testing::TestInfo&) override { kelvapi::test::BeginScratchScope(); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        kelvapi::test::EndScratchScope(!info.result()->Failed());
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        kelvapi::test::EndScratchScope(!suite.ad_hoc_test_result().Failed() && suite.failed_test_count() == 0);
    }
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override { kelvapi::test::EndScratchScope(unit.Passed()); }
};

// Registered before main runs; GoogleTest owns the listener from here on.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchListener);
    return true;
}();

}  // namespace
