// Test double of the profile library. Build variants leave out an export
// (FAKE_PROFYLE_WITHOUT_PREOPEN, _WITHOUT_CHANGEDESCRIPTION, _WITHOUT_ADDMHC2).
#include <cstdio>
#include <cstring>

#include "fakes/fake_control.h"

namespace {
FakeProfileControl g_control;

int64_t FileSizeOf(const char* path) {
    if (path == nullptr) return -1;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

FakeProfileCall* Record(int32_t function, const char* path) {
    const int32_t n = g_control.callCount++;
    FakeThrowIfAsked("fake profile library", g_control.throwFromCall, n + 1);
    if (n >= kFakeMaxCalls) return nullptr;
    FakeProfileCall& call = g_control.calls[n];
    std::memset(&call, 0, sizeof(call));
    call.function = function;
    if (path != nullptr) std::strncpy(call.path, path, sizeof(call.path) - 1);
    call.fileSize = FileSizeOf(path);
    return &call;
}
}  // namespace

FAKE_EXPORT FakeProfileControl* FakeProfile_Control() { return &g_control; }
FAKE_EXPORT void FakeProfile_Reset() { std::memset(&g_control, 0, sizeof(g_control)); }

#if !defined(FAKE_PROFYLE_WITHOUT_PREOPEN)
FAKE_EXPORT int32_t KELVAPI_CALL PreOpenICM(const char* path) {
    Record(kFakePreOpenIcm, path);
    return g_control.preOpenStatus;
}
#endif

#if !defined(FAKE_PROFYLE_WITHOUT_CHANGEDESCRIPTION)
FAKE_EXPORT int32_t KELVAPI_CALL changeDescription(const char* path, const char* description) {
    FakeProfileCall* call = Record(kFakeChangeDescription, path);
    if (call != nullptr && description != nullptr)
        std::strncpy(call->description, description, sizeof(call->description) - 1);
    return g_control.changeDescriptionStatus;
}
#endif

#if !defined(FAKE_PROFYLE_WITHOUT_ADDMHC2)
FAKE_EXPORT int32_t KELVAPI_CALL addMHC2(const char* path, const MHC2Matrix* matrix) {
    FakeProfileCall* call = Record(kFakeAddMhc2, path);
    if (call != nullptr && matrix != nullptr) call->matrix = *matrix;
    return g_control.addMhc2Status;
}
#endif
