// The built library loaded by path, as KELVAPI loads it.
#include <gtest/gtest.h>

#include <array>

#include "kelvapi/bridge/sibling_api.h"
#include "siblings/ravochromat/ravochromat_status.h"
#include "support/host_module.h"
#include "support/scratch_install.h"
#include "tests/siblings/ravochromat/kernel_cases.h"

namespace ravochromat::test {
namespace {

TEST(LoadedKernel, ExportsGetCscMatrixAll) {
    const kelvapi::test::HostModule module(kelvapi::test::BinFolder() / kelvapi::test::ModuleFileName("RavoChromat"));
    ASSERT_TRUE(module.loaded());
    const auto getCscMatrixAll = module.Get<GetCscMatrixAllFn>("GetCscMatrixAll");
    ASSERT_NE(getCscMatrixAll, nullptr);

    std::array<double, kelvapi::kKernelAreaDoubles> a3{}, a4{}, a5{}, conversion{};
    ASSERT_EQ(getCscMatrixAll(kDisplayP3, kSrgb, a3.data(), a4.data(), a5.data(), conversion.data()), kOk);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(conversion[i], kDisplayP3ToSrgb[i], 1e-4) << i;

    double flat[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.0, 0.3127, 0.3290};  // blue y = 0
    conversion.fill(7.0);
    EXPECT_EQ(getCscMatrixAll(flat, kSrgb, a3.data(), a4.data(), a5.data(), conversion.data()), kErrNonPositiveY);
    for (double value : conversion) EXPECT_EQ(value, 7.0);
}

}  // namespace
}  // namespace ravochromat::test
