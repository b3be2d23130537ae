// Hook points on the write path of an edit, for the fault tests. A test build
// of the library (faulty_RavoProfyle) defines RAVOPROFYLE_FAULT_INJECTION and
// lets a test arm "step S fails the k-th time it is reached"; everywhere else
// RAVOPROFYLE_FAULT(step) is the constant false and no hook code exists.
#pragma once

#include <cstdint>

namespace ravoprofyle::fault {

// The write steps of an edit, in the order an edit reaches them.
enum Step : int32_t {
    kTempCreate = 1,        // creating the temporary file
    kWrite = 2,             // each write call into it
    kFlush = 3,             // flushing it to the disk
    kClose = 4,             // closing it
    kReplace = 5,           // the temporary file taking the original's place
    kReplaceFallback = 6,   // the replacing move tried when that fails (Windows)
    kRemoveTemp = 7,        // removing the temporary file after a failure
    kJournal = 8,           // writing the journal of an in-place edit
    kInPlaceWrite = 9,      // writing the new bytes over the original in place
    kFolderRefuses = 10,    // the folder refusing the temporary file (access denied)
};
constexpr int32_t kStepCount = 11;  // steps are 1 .. kStepCount - 1

// The control record the test build exports through RavoProfyleFault_Control.
struct Control {
    int32_t failAt[kStepCount];   // fail the n-th time the step is reached (1-based); 0 never
    int32_t reached[kStepCount];  // how often each step was reached
    int32_t fired[kStepCount];    // how often each step was made to fail
};

typedef Control* (*ControlFn)();

#if defined(RAVOPROFYLE_FAULT_INJECTION)
// Counts the step and tells whether it is to fail this time.
bool Fails(Step step);
#define RAVOPROFYLE_FAULT(step) (::ravoprofyle::fault::Fails(::ravoprofyle::fault::step))
#else
#define RAVOPROFYLE_FAULT(step) false
#endif

}  // namespace ravoprofyle::fault
