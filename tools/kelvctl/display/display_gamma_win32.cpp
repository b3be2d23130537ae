// Windows: SetDeviceGammaRamp / GetDeviceGammaRamp on the device context of
// one display (CreateDCW with the display's device name).
#include <windows.h>

#include "tools/kelvctl/display/display_gamma.h"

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
};

std::vector<Adapter> DesktopDisplays() {
    std::vector<Adapter> displays;
    DISPLAY_DEVICEW device;
    for (DWORD i = 0;; ++i) {
        ZeroMemory(&device, sizeof(device));
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesW(nullptr, i, &device, 0)) break;
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        Adapter adapter{device.DeviceName, Utf8(device.DeviceName), (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0};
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
    std::string Description() const override { return "Windows display " + adapter_.name; }
    std::string Key() const override { return SafeFileKey("win-" + adapter_.name); }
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
            throw DisplayError("Windows refused the gamma ramp for display " + adapter_.name + " (SetDeviceGammaRamp failed, " +
                               LastError() +
                               "): the driver does not support gamma ramps, or the ramp is further from the identity "
                               "than Windows allows (very low temperatures)");
    }

private:
    Adapter adapter_;
    DeviceContext dc_;
};
}  // namespace

std::vector<DisplayOutput> ListDisplayOutputs() {
    std::vector<DisplayOutput> list;
    for (const Adapter& adapter : DesktopDisplays())
        list.push_back({adapter.name, adapter.primary ? "primary, gamma size 256" : "gamma size 256"});
    return list;
}

std::unique_ptr<DisplayGamma> OpenDisplayGamma(const std::string& name) {
    const std::vector<Adapter> displays = DesktopDisplays();
    if (displays.empty()) throw DisplayError("Windows lists no display attached to the desktop");
    std::string names;
    for (const Adapter& adapter : displays) {
        if (name.empty() || adapter.name == name) return std::make_unique<Win32Gamma>(adapter);
        names += (names.empty() ? "" : ", ") + adapter.name;
    }
    throw DisplayError("no display \"" + name + "\" attached to the desktop (attached: " + names + ")");
}

}  // namespace kelvctl
