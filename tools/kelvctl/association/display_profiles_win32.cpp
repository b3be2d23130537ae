// Windows: a display's profiles through mscms, every entry point looked up
// at run time. Windows 10 2004 and later have the display association of
// ColorProfileAddDisplayAssociation (by adapter LUID and source id, from
// QueryDisplayConfig); before that, and under Wine, InstallColorProfileW
// with AssociateColorProfileWithDeviceW. Wine's Wcs* setters are stubs that
// abort the process, so under Wine they are never called.
#include <windows.h>

#include <icm.h>

#include "tools/kelvctl/association/display_profiles.h"
#include "icc/md5.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/io/utf8.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide;
    WideFromUtf8(text, wide);
    return wide;
}

std::string Utf8(const wchar_t* wide) {
    std::string text;
    Utf8FromWide(wide, text);
    return text;
}

std::string LastErrorText(const char* call) {
    return std::string(call) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

std::string HresultText(const char* call, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (HRESULT 0x%08lX)", call, static_cast<unsigned long>(result));
    return text;
}

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Module {
public:
    explicit Module(const wchar_t* name) : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
    ~Module() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    template <typename F>
    F Find(const char* name) const {
        return module_ == nullptr ? nullptr : reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    bool loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
};

using InstallFn = BOOL(WINAPI*)(PCWSTR, PCWSTR);
using AssociateFn = BOOL(WINAPI*)(PCWSTR, PCWSTR, PCWSTR);
using ColorDirectoryFn = BOOL(WINAPI*)(PCWSTR, PWSTR, PDWORD);
using EnumProfilesFn = BOOL(WINAPI*)(PCWSTR, PENUMTYPEW, PBYTE, PDWORD, PDWORD);
using SetDefaultFn = BOOL(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, COLORPROFILETYPE, COLORPROFILESUBTYPE, DWORD,
                                   PCWSTR);
using AddDisplayFn = HRESULT(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, LUID, UINT32, BOOL, BOOL);
using RemoveDisplayFn = HRESULT(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, LUID, UINT32, BOOL);
using SetDisplayDefaultFn = HRESULT(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, COLORPROFILETYPE, COLORPROFILESUBTYPE,
                                             LUID, UINT32);
using DisplayListFn = HRESULT(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, LUID, UINT32, LPWSTR**, PDWORD);
using DisplayDefaultFn = HRESULT(WINAPI*)(WCS_PROFILE_MANAGEMENT_SCOPE, LUID, UINT32, COLORPROFILETYPE,
                                          COLORPROFILESUBTYPE, LPWSTR*);

// One active display: its GDI name and where QueryDisplayConfig puts it.
struct DisplaySource {
    std::string name;  // "\\.\DISPLAY1"
    LUID adapter{};
    UINT32 sourceId = 0;
    std::wstring monitorId;  // the monitor's device id, for the older calls
};

std::wstring MonitorDeviceId(const std::wstring& display) {
    DISPLAY_DEVICEW monitor;
    ZeroMemory(&monitor, sizeof(monitor));
    monitor.cb = sizeof(monitor);
    if (EnumDisplayDevicesW(display.c_str(), 0, &monitor, 0) && monitor.DeviceID[0] != L'\0') return monitor.DeviceID;
    return display;
}

std::vector<DisplaySource> ActiveDisplays() {
    UINT32 pathCount = 0, modeCount = 0;
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS)
        throw DisplayError("GetDisplayConfigBufferSizes failed: no display to associate a profile with");
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
        ERROR_SUCCESS)
        throw DisplayError("QueryDisplayConfig failed: no display to associate a profile with");
    std::vector<DisplaySource> displays;
    for (UINT32 i = 0; i < pathCount; ++i) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source;
        ZeroMemory(&source, sizeof(source));
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof(source);
        source.header.adapterId = paths[i].sourceInfo.adapterId;
        source.header.id = paths[i].sourceInfo.id;
        if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS) continue;
        DisplaySource display;
        display.name = Utf8(source.viewGdiDeviceName);
        display.adapter = paths[i].sourceInfo.adapterId;
        display.sourceId = paths[i].sourceInfo.id;
        display.monitorId = MonitorDeviceId(source.viewGdiDeviceName);
        bool seen = false;
        for (const DisplaySource& other : displays) seen = seen || other.name == display.name;
        if (!seen) displays.push_back(display);
    }
    return displays;
}

std::wstring BaseNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

class WindowsProfileStore : public DisplayProfileStore {
public:
    WindowsProfileStore() : mscms_(L"mscms.dll"), wine_(RunningUnderWine()) {
        if (!mscms_.loaded()) throw DisplayError("mscms.dll, Windows' colour management, cannot be loaded");
        addDisplay_ = mscms_.Find<AddDisplayFn>("ColorProfileAddDisplayAssociation");
        removeDisplay_ = mscms_.Find<RemoveDisplayFn>("ColorProfileRemoveDisplayAssociation");
        setDisplayDefault_ = mscms_.Find<SetDisplayDefaultFn>("ColorProfileSetDisplayDefaultAssociation");
        displayList_ = mscms_.Find<DisplayListFn>("ColorProfileGetDisplayList");
        displayDefault_ = mscms_.Find<DisplayDefaultFn>("ColorProfileGetDisplayDefault");
        install_ = mscms_.Find<InstallFn>("InstallColorProfileW");
        associate_ = mscms_.Find<AssociateFn>("AssociateColorProfileWithDeviceW");
        dissociate_ = mscms_.Find<AssociateFn>("DisassociateColorProfileFromDeviceW");
        colorDirectory_ = mscms_.Find<ColorDirectoryFn>("GetColorDirectoryW");
        enumProfiles_ = mscms_.Find<EnumProfilesFn>("EnumColorProfilesW");
        // Wine's Wcs* setters abort the process: only Windows' own are used.
        if (!wine_) setDefault_ = mscms_.Find<SetDefaultFn>("WcsSetDefaultColorProfile");
        if (install_ == nullptr || colorDirectory_ == nullptr)
            throw DisplayError("mscms.dll lacks InstallColorProfileW: profiles cannot be installed");
        displays_ = ActiveDisplays();
    }

    std::string Description() const override {
        return std::string("Windows colour management, ") +
               (modern() ? "display associations (Windows 10 2004 and later)" : "device associations (the older calls)") +
               (wine_ ? ", under Wine" : "");
    }

    std::vector<std::string> Outputs() override {
        std::vector<std::string> names;
        for (const DisplaySource& display : displays_) names.push_back(display.name);
        return names;
    }

    std::vector<AssociationStep> Associate(const std::string& output, const std::string& profile,
                                           bool makeDefault) override {
        const DisplaySource& display = Find(output);
        std::vector<AssociationStep> steps;
        const std::wstring installed = Install(profile, steps);
        const std::wstring name = BaseNameOf(installed);
        if (modern()) {
            const HRESULT added = addDisplay_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, name.c_str(), display.adapter,
                                              display.sourceId, makeDefault, FALSE);
            if (FAILED(added)) throw DisplayError(output + ": " + HresultText("ColorProfileAddDisplayAssociation", added));
            std::string what = "profile associated";
            if (makeDefault && setDisplayDefault_ != nullptr) {
                const HRESULT set = setDisplayDefault_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, name.c_str(), CPT_ICC,
                                                       CPST_NONE, display.adapter, display.sourceId);
                if (FAILED(set))
                    throw DisplayError(output + ": " + HresultText("ColorProfileSetDisplayDefaultAssociation", set));
                what += " and made the default";
            }
            steps.push_back({"display association of " + output, what});
        } else {
            if (associate_ == nullptr) throw DisplayError("mscms.dll lacks AssociateColorProfileWithDeviceW");
            if (!associate_(nullptr, installed.c_str(), display.monitorId.c_str()))
                throw DisplayError(output + ": " + LastErrorText("AssociateColorProfileWithDeviceW"));
            std::string what = "profile associated with " + Utf8(display.monitorId.c_str());
            if (makeDefault && setDefault_ != nullptr) {
                if (!setDefault_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, display.monitorId.c_str(), CPT_ICC, CPST_NONE,
                                 0, name.c_str()))
                    throw DisplayError(output + ": " + LastErrorText("WcsSetDefaultColorProfile"));
                what += " and made the default";
            } else if (makeDefault) {
                what += "; under Wine the display's profile is the first one associated (no default can be set)";
            }
            steps.push_back({"device association", what});
        }
        if (makeDefault) steps.push_back(Refresh());
        return steps;
    }

    std::vector<AssociationStep> Remove(const std::string& output, const std::string& profile) override {
        const DisplaySource& display = Find(output);
        // The copy in the colour folder carries the bytes the profile has now;
        // a profile edited since it was associated is found by its own name.
        std::wstring name = BaseNameOf(Wide(profile));
        try {
            name = InstalledName(profile);
        } catch (const InputError&) {
        }
        if (modern() && removeDisplay_ != nullptr) {
            const HRESULT removed =
                removeDisplay_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, name.c_str(), display.adapter, display.sourceId, FALSE);
            if (FAILED(removed)) throw DisplayError(output + ": " + HresultText("ColorProfileRemoveDisplayAssociation", removed));
            return {{"display association of " + output, "profile removed"}};
        }
        if (dissociate_ == nullptr) throw DisplayError("mscms.dll lacks DisassociateColorProfileFromDeviceW");
        const std::wstring installed = ColorDirectory() + L"\\" + name;
        if (!dissociate_(nullptr, installed.c_str(), display.monitorId.c_str()))
            throw DisplayError(output + ": " + LastErrorText("DisassociateColorProfileFromDeviceW"));
        return {{"device association", "profile removed from " + Utf8(display.monitorId.c_str())}};
    }

    OutputProfiles List(const std::string& output) override {
        const DisplaySource& display = Find(output);
        OutputProfiles result;
        result.output = output;
        if (modern() && displayList_ != nullptr) {
            LPWSTR* list = nullptr;
            DWORD count = 0;
            if (SUCCEEDED(displayList_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, display.adapter, display.sourceId, &list,
                                       &count))) {
                for (DWORD i = 0; i < count; ++i) result.profiles.push_back(Utf8(list[i]));
                LocalFree(list);
            }
            LPWSTR standard = nullptr;
            if (displayDefault_ != nullptr &&
                SUCCEEDED(displayDefault_(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, display.adapter, display.sourceId,
                                          CPT_ICC, CPST_NONE, &standard)) &&
                standard != nullptr) {
                result.defaultProfile = Utf8(standard);
                LocalFree(standard);
            }
            result.notes.push_back("display associations of the current user");
            return result;
        }
        result.profiles = EnumeratedProfiles(display.monitorId);
        result.defaultProfile = IcmProfileOf(display.name);
        result.notes.push_back("device associations of " + Utf8(display.monitorId.c_str()) +
                               "; the default as GetICMProfileW gives it");
        return result;
    }

private:
    bool modern() const { return addDisplay_ != nullptr; }

    const DisplaySource& Find(const std::string& output) const {
        for (const DisplaySource& display : displays_)
            if (_stricmp(display.name.c_str(), output.c_str()) == 0) return display;
        std::string names;
        for (const DisplaySource& display : displays_) names += (names.empty() ? "" : ", ") + display.name;
        throw DisplayError("no active display " + output + " (active: " + (names.empty() ? "none" : names) + ")");
    }

    std::wstring ColorDirectory() const {
        wchar_t folder[MAX_PATH];
        DWORD size = sizeof(folder);
        if (!colorDirectory_(nullptr, folder, &size)) throw DisplayError(LastErrorText("GetColorDirectoryW"));
        return folder;
    }

    // Windows associates installed profiles only, and refuses to install
    // over a file of the same name in its colour folder. The copy there is
    // named by its content ("laptop-1a2b3c4d.icc"), so a profile edited again
    // is installed beside the copy of its earlier bytes, and no other
    // profile of the same name is ever replaced.
    std::wstring Install(const std::string& profile, std::vector<AssociationStep>& steps) {
        const std::wstring name = InstalledName(profile);
        const std::wstring installed = ColorDirectory() + L"\\" + name;
        if (GetFileAttributesW(installed.c_str()) != INVALID_FILE_ATTRIBUTES) {
            steps.push_back({"colour folder", "already installed as " + Utf8(installed.c_str())});
            return installed;
        }
        const std::wstring staged = StageCopy(profile, name);
        const BOOL ok = install_(nullptr, staged.c_str());
        const DWORD error = GetLastError();
        DeleteFileW(staged.c_str());
        RemoveDirectoryW(staged.substr(0, staged.find_last_of(L'\\')).c_str());
        if (!ok && error != ERROR_FILE_EXISTS)
            throw DisplayError(profile + ": InstallColorProfileW failed (Windows error " + std::to_string(error) + ")");
        steps.push_back({"colour folder", "installed as " + Utf8(installed.c_str())});
        return installed;
    }

    // "<stem>-<first 8 hex digits of the bytes' MD5><extension>".
    static std::wstring InstalledName(const std::string& profile) {
        const std::string bytes = ReadRegularFile(profile);
        const std::string digest = kelvapi::icc::HexText(
            kelvapi::icc::ComputeMd5(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        const std::wstring base = BaseNameOf(Wide(profile));
        const std::size_t dot = base.find_last_of(L'.');
        const std::wstring stem = dot == std::wstring::npos ? base : base.substr(0, dot);
        const std::wstring extension = dot == std::wstring::npos ? L".icc" : base.substr(dot);
        return stem + L"-" + Wide(digest.substr(0, 8)) + extension;
    }

    // The profile's bytes under the installed name, in a folder of kelvctl's
    // own in the user's temporary folder.
    static std::wstring StageCopy(const std::string& profile, const std::wstring& name) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length == 0 || length > MAX_PATH) throw DisplayError("no temporary folder to stage the profile in");
        std::wstring folder;
        for (int attempt = 0;; ++attempt) {
            folder = std::wstring(temp) + L"kelvctl-install-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(attempt);
            if (CreateDirectoryW(folder.c_str(), nullptr)) break;
            if (attempt > 100) throw DisplayError(LastErrorText("CreateDirectoryW"));
        }
        const std::wstring staged = folder + L"\\" + name;
        const std::string bytes = ReadRegularFile(profile);
        HANDLE file = CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool ok = file != INVALID_HANDLE_VALUE &&
                        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (!ok) {
            DeleteFileW(staged.c_str());
            RemoveDirectoryW(folder.c_str());
            throw DisplayError("cannot stage the profile for installing: " + LastErrorText("WriteFile"));
        }
        return staged;
    }

    std::vector<std::string> EnumeratedProfiles(const std::wstring& device) const {
        std::vector<std::string> profiles;
        if (enumProfiles_ == nullptr) return profiles;
        ENUMTYPEW query;
        ZeroMemory(&query, sizeof(query));
        query.dwSize = sizeof(query);
        query.dwVersion = ENUM_TYPE_VERSION;
        query.dwFields = ET_DEVICENAME;
        query.pDeviceName = device.c_str();
        DWORD size = 0, count = 0;
        enumProfiles_(nullptr, &query, nullptr, &size, &count);
        if (size == 0) return profiles;
        std::vector<BYTE> buffer(size);
        if (!enumProfiles_(nullptr, &query, buffer.data(), &size, &count)) return profiles;
        // A list of NUL-terminated names ending with an empty one.
        for (const wchar_t* name = reinterpret_cast<const wchar_t*>(buffer.data()); *name != L'\0';
             name += wcslen(name) + 1)
            profiles.push_back(Utf8(name));
        return profiles;
    }

    static std::string IcmProfileOf(const std::string& display) {
        const std::wstring device = Wide(display);
        HDC dc = CreateDCW(L"DISPLAY", device.c_str(), nullptr, nullptr);
        if (dc == nullptr) return std::string();
        wchar_t path[MAX_PATH * 2];
        DWORD size = MAX_PATH * 2;
        const BOOL found = GetICMProfileW(dc, &size, path);
        DeleteDC(dc);
        return found ? Utf8(path) : std::string();
    }

    // Windows applies a changed default at once only when its calibration
    // loader runs again; its scheduled task is started by its fixed path.
    AssociationStep Refresh() const {
        if (wine_) return {"calibration loader", "not run under Wine (Wine reads the association directly)"};
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return {"calibration loader", "not run: no system folder"};
        const std::wstring program = std::wstring(system) + L"\\schtasks.exe";
        std::wstring command =
            L"schtasks.exe /Run /TN \"\\Microsoft\\Windows\\WindowsColorSystem\\Calibration Loader\"";
        STARTUPINFOW startup;
        ZeroMemory(&startup, sizeof(startup));
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process;
        if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
            return {"calibration loader", "not started: " + LastErrorText("CreateProcessW")};
        const DWORD waited = WaitForSingleObject(process.hProcess, 10000);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (waited != WAIT_OBJECT_0) return {"calibration loader", "started; schtasks did not finish within 10 s"};
        return {"calibration loader", code == 0 ? "run: the new default takes effect now"
                                                : "schtasks exited with " + std::to_string(code) +
                                                      ": the default takes effect at the next sign-in"};
    }

    Module mscms_;
    bool wine_;
    AddDisplayFn addDisplay_ = nullptr;
    RemoveDisplayFn removeDisplay_ = nullptr;
    SetDisplayDefaultFn setDisplayDefault_ = nullptr;
    DisplayListFn displayList_ = nullptr;
    DisplayDefaultFn displayDefault_ = nullptr;
    InstallFn install_ = nullptr;
    AssociateFn associate_ = nullptr;
    AssociateFn dissociate_ = nullptr;
    ColorDirectoryFn colorDirectory_ = nullptr;
    EnumProfilesFn enumProfiles_ = nullptr;
    SetDefaultFn setDefault_ = nullptr;
    std::vector<DisplaySource> displays_;
};

}  // namespace

std::unique_ptr<DisplayProfileStore> OpenDisplayProfileStore() { return std::make_unique<WindowsProfileStore>(); }

}  // namespace kelvctl
