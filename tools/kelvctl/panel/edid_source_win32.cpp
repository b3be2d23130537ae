#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <initguid.h>
#include <devguid.h>

#include "tools/kelvctl/panel/edid_source.h"

namespace kelvctl {

namespace {
constexpr DWORD kMaxEdidBytes = 32768;

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length) - 1);
    return text;
}

class DeviceList {
public:
    DeviceList() : set_(SetupDiGetClassDevsW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~DeviceList() {
        if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

class RegistryKey {
public:
    explicit RegistryKey(HKEY key) : key_(key) {}
    ~RegistryKey() {
        if (key_ != nullptr && key_ != INVALID_HANDLE_VALUE) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY get() const { return key_; }
    bool valid() const { return key_ != nullptr && key_ != INVALID_HANDLE_VALUE; }

private:
    HKEY key_;
};

std::wstring InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, static_cast<DWORD>(sizeof(id) / sizeof(id[0])), nullptr))
        return std::wstring();
    return id;
}
}  // namespace

std::vector<ConnectedEdid> FindConnectedEdids() {
    std::vector<ConnectedEdid> found;
    const DeviceList list;
    if (list.get() == INVALID_HANDLE_VALUE) return found;
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(list.get(), index, &device); ++index) {
        // The monitor's "Device Parameters" key, read only.
        const RegistryKey key(SetupDiOpenDevRegKey(list.get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ));
        if (!key.valid()) continue;
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key.get(), L"EDID", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY ||
            size == 0 || size > kMaxEdidBytes)
            continue;
        std::vector<uint8_t> bytes(size);
        if (RegQueryValueExW(key.get(), L"EDID", nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) continue;
        bytes.resize(size);
        const std::string id = Utf8(InstanceId(list.get(), device));
        found.push_back({id, "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\" + id + "\\Device Parameters\\EDID", std::move(bytes)});
    }
    std::sort(found.begin(), found.end(),
              [](const ConnectedEdid& a, const ConnectedEdid& b) { return a.connector < b.connector; });
    return found;
}

std::optional<ConnectedEdid> ConnectedEdidFor(const std::string& monitorId) {
    if (monitorId.empty()) return std::nullopt;
    // Device instance ids are not case-sensitive.
    const int compare = CSTR_EQUAL;
    for (const ConnectedEdid& edid : FindConnectedEdids()) {
        const std::wstring a(edid.connector.begin(), edid.connector.end()), b(monitorId.begin(), monitorId.end());
        if (CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == compare) return edid;
    }
    return std::nullopt;
}

}  // namespace kelvctl
