// Test doubles of the three sibling libraries. Each records every call and
// answers with the statuses a test sets through its exported control record.
// A test loads the fake from the same scratch folder as KELVAPI, so both see
// one instance of it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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
    // n > 0: call n (counted from 1, as callCount counts) throws a
    // std::runtime_error out of the export instead of returning.
    int32_t throwFromCall;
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
    // n > 0: call n (counted from 1 over all three functions) throws a
    // std::runtime_error out of the export instead of returning.
    int32_t throwFromCall;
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
    // n > 0: call n (counted from 1) throws a std::runtime_error out of the export.
    int32_t throwFromCall;
};

typedef FakeEngineControl* (*FakeEngineControlFn)();
typedef FakeProfileControl* (*FakeProfileControlFn)();
typedef FakeKernelControl* (*FakeKernelControlFn)();

// What a fake throws when its control record asks for it, e.g. "fake engine
// threw from call 1".
inline void FakeThrowIfAsked(const char* fake, int32_t throwFromCall, int32_t callNumber) {
    if (throwFromCall > 0 && callNumber == throwFromCall)
        throw std::runtime_error(std::string(fake) + " threw from call " + std::to_string(callNumber));
}
