// Windows: SetDeviceGammaRamp / GetDeviceGammaRamp on the device context of
// each display (CreateDCW with the display's own device name).
#include <windows.h>

#include <functional>

#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/display_watch.h"

namespace kelvctl {

namespace {
constexpr std::size_t kWindowsRampSize = 256;

std::string Utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length) - 1);
    return text;
}

struct Adapter {
    std::wstring device;  // "\\.\DISPLAY1"
    std::string name;
    bool primary;
    std::string monitor;  // the monitor's device instance, "DISPLAY\ABC1234\5&..."
};

// The monitor's interface path "\\?\DISPLAY#ABC1234#5&...#{guid}" names its
// device instance with '#' for '\' and the interface class appended.
std::string MonitorInstance(const std::wstring& device) {
    DISPLAY_DEVICEW monitor;
    ZeroMemory(&monitor, sizeof(monitor));
    monitor.cb = sizeof(monitor);
    if (!EnumDisplayDevicesW(device.c_str(), 0, &monitor, EDD_GET_DEVICE_INTERFACE_NAME)) return std::string();
    std::string path = Utf8(monitor.DeviceID);
    if (path.rfind("\\\\?\\", 0) != 0) return std::string();
    path = path.substr(4);
    const std::size_t guid = path.rfind("#{");
    if (guid != std::string::npos) path.resize(guid);
    for (char& c : path)
        if (c == '#') c = '\\';
    return path;
}

std::vector<Adapter> DesktopDisplays() {
    std::vector<Adapter> displays;
    DISPLAY_DEVICEW device;
    for (DWORD i = 0;; ++i) {
        ZeroMemory(&device, sizeof(device));
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesW(nullptr, i, &device, 0)) break;
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        Adapter adapter{device.DeviceName, Utf8(device.DeviceName), (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0,
                        MonitorInstance(device.DeviceName)};
        if (adapter.primary) displays.insert(displays.begin(), adapter);
        else displays.push_back(adapter);
    }
    return displays;
}

class DeviceContext {
public:
    explicit DeviceContext(const std::wstring& device) : dc_(CreateDCW(L"DISPLAY", device.c_str(), nullptr, nullptr)) {}
    ~DeviceContext() {
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }

class Win32Gamma : public DisplayGamma {
public:
    explicit Win32Gamma(const Adapter& adapter) : adapter_(adapter), dc_(adapter.device) {
        if (dc_.get() == nullptr)
            throw DisplayError("cannot open a device context for display " + adapter_.name + " (" + LastError() + ")");
    }
    std::string Name() const override { return adapter_.name; }
    std::string Description() const override { return "Windows display " + adapter_.name; }
    std::string Key() const override { return SafeFileKey("win-" + adapter_.name); }
    std::string MonitorId() const override { return adapter_.monitor; }
    // The monitor's EDID is in the registry, which the EDID source reads.
    std::vector<uint8_t> Edid() override { return {}; }
    std::string EdidOrigin() const override { return std::string(); }
    std::size_t RampSize() const override { return kWindowsRampSize; }

    GammaRamp Read() override {
        WORD words[3][kWindowsRampSize];
        if (!GetDeviceGammaRamp(dc_.get(), words))
            throw DisplayError("Windows gives no gamma ramp for display " + adapter_.name +
                               " (GetDeviceGammaRamp failed, " + LastError() +
                               "): the display driver does not support gamma ramps");
        GammaRamp ramp;
        for (int c = 0; c < 3; ++c) ramp.channel[c].assign(words[c], words[c] + kWindowsRampSize);
        return ramp;
    }

    void Write(const GammaRamp& ramp) override {
        if (ramp.size() != kWindowsRampSize) throw DisplayError("a gamma ramp of the wrong size for " + adapter_.name);
        WORD words[3][kWindowsRampSize];
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < kWindowsRampSize; ++i) words[c][i] = ramp.channel[c][i];
        if (!SetDeviceGammaRamp(dc_.get(), words))
            throw RampRefusedError("Windows refused the gamma ramp for display " + adapter_.name +
                                   " (SetDeviceGammaRamp failed, " + LastError() + ")");
    }

private:
    Adapter adapter_;
    DeviceContext dc_;
};

// Ctrl-C, Ctrl-Break and closing the console end the watch the same way.
// The handler runs on a thread of its own; for a closing console Windows ends
// the process when it returns, so it waits (within the time Windows gives)
// until the watch has put the calibration back.
HANDLE g_stopEvent = nullptr;
HANDLE g_finishedEvent = nullptr;
constexpr DWORD kCloseGraceMs = 4500;
BOOL WINAPI OnConsoleControl(DWORD type) {
    SetEvent(g_stopEvent);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_finishedEvent, kCloseGraceMs);
    return TRUE;
}

const wchar_t kWatchClass[] = L"kelvctl display watch";
constexpr UINT kSessionChange = 0x02B1;   // WM_WTSSESSION_CHANGE
constexpr DWORD kNotifyThisSession = 0;  // NOTIFY_FOR_THIS_SESSION

// Set and run by the window procedure, on the thread that calls Wait.
bool g_displaysChanged = false;
std::function<void()> g_sessionEnd;

LRESULT CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DISPLAYCHANGE:
        g_displaysChanged = true;
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) g_displaysChanged = true;
        return TRUE;
    case kSessionChange:
        g_displaysChanged = true;  // unlock, logon, a console or remote connection
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_CLOSE:
        // taskkill without /F asks this way.
        SetEvent(g_stopEvent);
        return 0;
    case WM_ENDSESSION:
        // A process with windows gets logoff and shutdown here, not through
        // the console handler.
        if (wParam) {
            if (g_sessionEnd) g_sessionEnd();
            SetEvent(g_stopEvent);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

class Win32Watch : public DisplayWatch {
public:
    Win32Watch() {
        if (g_stopEvent == nullptr) g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (g_finishedEvent == nullptr) g_finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (g_stopEvent == nullptr || g_finishedEvent == nullptr) throw DisplayError("cannot create an event for the stop requests (" + LastError() + ")");
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = WatchWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWatchClass;
        RegisterClassW(&windowClass);
        // A hidden top-level window: message-only windows get no broadcasts.
        window_ = CreateWindowExW(0, kWatchClass, L"kelvctl", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        if (window_ == nullptr) throw DisplayError("cannot create a window for display notifications (" + LastError() + ")");
        RegisterSessionNotification();
    }
    ~Win32Watch() override {
        g_sessionEnd = nullptr;
        if (window_ != nullptr) DestroyWindow(window_);
        SetEvent(g_finishedEvent);
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    }
    Win32Watch(const Win32Watch&) = delete;
    Win32Watch& operator=(const Win32Watch&) = delete;

    WatchEvent Wait(int timeoutMs) override {
        const DWORD until = GetTickCount() + static_cast<DWORD>(timeoutMs);
        for (;;) {
            Pump();
            if (WaitForSingleObject(g_stopEvent, 0) == WAIT_OBJECT_0) return WatchEvent::Stop;
            if (g_displaysChanged) {
                g_displaysChanged = false;
                return WatchEvent::DisplaysChanged;
            }
            const DWORD now = GetTickCount();
            if (static_cast<LONG>(until - now) <= 0) return WatchEvent::Tick;
            MsgWaitForMultipleObjects(1, &g_stopEvent, FALSE, until - now, QS_ALLINPUT);
        }
    }

    void OnSessionEnd(std::function<void()> action) override { g_sessionEnd = std::move(action); }

private:
    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // wtsapi32 is looked up at run time: a missing session service only
    // loses the unlock and reconnect notifications, the periodic check stays.
    void RegisterSessionNotification() {
        HMODULE wts = LoadLibraryW(L"wtsapi32.dll");
        if (wts == nullptr) return;
        using Register = BOOL(WINAPI*)(HWND, DWORD);
        const auto registerSession = reinterpret_cast<Register>(
            reinterpret_cast<void*>(GetProcAddress(wts, "WTSRegisterSessionNotification")));
        if (registerSession != nullptr) registerSession(window_, kNotifyThisSession);
    }

    HWND window_ = nullptr;
};
}  // namespace

std::vector<DisplayOutput> ListDisplayOutputs() {
    std::vector<DisplayOutput> list;
    for (const Adapter& adapter : DesktopDisplays())
        list.push_back({adapter.name, adapter.primary ? "primary, gamma size 256" : "gamma size 256"});
    return list;
}

std::vector<std::unique_ptr<DisplayGamma>> OpenDisplayGammas(const std::vector<std::string>& names) {
    const std::vector<Adapter> displays = DesktopDisplays();
    if (displays.empty()) throw DisplayError("Windows lists no display attached to the desktop");
    std::vector<std::unique_ptr<DisplayGamma>> opened;
    if (names.empty()) {
        for (const Adapter& adapter : displays) opened.push_back(std::make_unique<Win32Gamma>(adapter));
        return opened;
    }
    for (const std::string& name : names) {
        std::string attached;
        bool found = false;
        for (const Adapter& adapter : displays) {
            if (adapter.name == name) {
                opened.push_back(std::make_unique<Win32Gamma>(adapter));
                found = true;
                break;
            }
            attached += (attached.empty() ? "" : ", ") + adapter.name;
        }
        if (!found) throw DisplayError("no display \"" + name + "\" attached to the desktop (attached: " + attached + ")");
    }
    return opened;
}

std::string DisplayKey() { return "win-desktop"; }

std::unique_ptr<DisplayWatch> WatchDisplays() { return std::make_unique<Win32Watch>(); }

}  // namespace kelvctl
