// The armed faults of the test build and the export that sets them. Built
// only into faulty_RavoProfyle, never into RavoProfyle.
#include "siblings/ravoprofyle/fault_injection.h"

#include "kelvapi.h"

#if !defined(RAVOPROFYLE_FAULT_INJECTION)
#error "fault_injection.cpp belongs to the fault-injection test build only"
#endif

#if defined(_WIN32)
#define RAVOPROFYLE_FAULT_EXPORT extern "C" __declspec(dllexport)
#else
#define RAVOPROFYLE_FAULT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ravoprofyle::fault {

namespace {
Control g_control;
}

bool Fails(Step step) {
    if (step <= 0 || step >= kStepCount) return false;
    const int32_t n = ++g_control.reached[step];
    if (g_control.failAt[step] == 0 || n != g_control.failAt[step]) return false;
    ++g_control.fired[step];
    return true;
}

}  // namespace ravoprofyle::fault

// The record the test arms and reads; zero it to disarm every step.
RAVOPROFYLE_FAULT_EXPORT ravoprofyle::fault::Control* KELVAPI_CALL RavoProfyleFault_Control() {
    return &ravoprofyle::fault::g_control;
}
