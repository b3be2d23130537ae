// Test doubles of the three sibling libraries. Each records every call and
// answers with the statuses a test sets through its exported control record.
// A test loads the fake from the same scratch folder as KELVAPI, so both see
// one instance of it.
#pragma once

#include <cstdint>

#include "kelvapi.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

constexpr int kFakeMaxCalls = 8;

enum FakeEngineFunction : int32_t { kFakeKelvapi = 0, kFakeKelvapiGv = 1 };

struct FakeEngineCall {
    int32_t function;  // FakeEngineFunction
    int32_t mode;
    void* gvData;
    EngineBlock block;  // the block as received
};

struct FakeEngineControl {
    int32_t statuses[kFakeMaxCalls];  // status of call n; later calls return 0
    // Runs after the call was recorded and before the status is returned,
    // for writing results into the block.
    void (*onCall)(int32_t function, int32_t mode, EngineBlock* block, void* gvData);
    int32_t callCount;
    FakeEngineCall calls[kFakeMaxCalls];
};

enum FakeProfileFunction : int32_t { kFakePreOpenIcm = 0, kFakeChangeDescription = 1, kFakeAddMhc2 = 2 };

struct FakeProfileCall {
    int32_t function;  // FakeProfileFunction
    char path[1024];
    char description[2048];
    MHC2Matrix matrix;
    int64_t fileSize;  // size of the file at path when called, -1 when missing
};

struct FakeProfileControl {
    int32_t preOpenStatus;
    int32_t changeDescriptionStatus;
    int32_t addMhc2Status;
    int32_t callCount;
    FakeProfileCall calls[kFakeMaxCalls];
};

struct FakeKernelCall {
    double source[8];
    double target[8];
};

struct FakeKernelControl {
    int32_t status;
    double conversion[9];  // written to area 6 when status is 0
    int32_t callCount;
    FakeKernelCall calls[kFakeMaxCalls];
};

typedef FakeEngineControl* (*FakeEngineControlFn)();
typedef FakeProfileControl* (*FakeProfileControlFn)();
typedef FakeKernelControl* (*FakeKernelControlFn)();
