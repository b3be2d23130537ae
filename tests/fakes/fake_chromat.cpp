// Test double of the colour kernel (FAKE_CHROMAT_WITHOUT_CSC leaves out its
// only export).
#include <cstring>

#include "fakes/fake_control.h"

namespace {
FakeKernelControl g_control;
}

FAKE_EXPORT FakeKernelControl* FakeKernel_Control() { return &g_control; }
FAKE_EXPORT void FakeKernel_Reset() { std::memset(&g_control, 0, sizeof(g_control)); }

#if !defined(FAKE_CHROMAT_WITHOUT_CSC)
FAKE_EXPORT int32_t KELVAPI_CALL GetCscMatrixAll(const double* source, const double* target, double* area3,
                                                 double* area4, double* area5, double* conversion) {
    (void)area3;
    (void)area4;
    (void)area5;
    const int32_t n = g_control.callCount++;
    FakeThrowIfAsked("fake kernel", g_control.throwFromCall, n + 1);
    if (n < kFakeMaxCalls) {
        std::memcpy(g_control.calls[n].source, source, sizeof(double) * 8);
        std::memcpy(g_control.calls[n].target, target, sizeof(double) * 8);
    }
    if (g_control.status == 0) std::memcpy(conversion, g_control.conversion, sizeof(double) * 9);
    return g_control.status;
}
#endif
