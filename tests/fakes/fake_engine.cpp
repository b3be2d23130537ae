// Test double of the engine library. Build variants leave out an export
// (FAKE_ENGINE_WITHOUT_KELVAPI, FAKE_ENGINE_WITHOUT_GV).
#include <cstring>

#include "fakes/fake_control.h"

namespace {
FakeEngineControl g_control;

int32_t Record(int32_t function, int32_t mode, EngineBlock* block, void* gvData) {
    const int32_t n = g_control.callCount++;
    if (n < kFakeMaxCalls) {
        FakeEngineCall& call = g_control.calls[n];
        call.function = function;
        call.mode = mode;
        call.gvData = gvData;
        std::memcpy(&call.block, block, sizeof(EngineBlock));
    }
    FakeThrowIfAsked("fake engine", g_control.throwFromCall, n + 1);
    if (g_control.onCall != nullptr) g_control.onCall(function, mode, block, gvData);
    return n < kFakeMaxCalls ? g_control.statuses[n] : 0;
}
}  // namespace

FAKE_EXPORT FakeEngineControl* FakeEngine_Control() { return &g_control; }
FAKE_EXPORT void FakeEngine_Reset() { std::memset(&g_control, 0, sizeof(g_control)); }

#if !defined(FAKE_ENGINE_WITHOUT_KELVAPI)
FAKE_EXPORT int32_t KELVAPI_CALL KELVAPI(int32_t mode, EngineBlock* block) {
    return Record(kFakeKelvapi, mode, block, nullptr);
}
#endif

#if !defined(FAKE_ENGINE_WITHOUT_GV)
FAKE_EXPORT int32_t KELVAPI_CALL KELVAPI_GV(int32_t mode, EngineBlock* block, void* gvData) {
    return Record(kFakeKelvapiGv, mode, block, gvData);
}
#endif
