// Linux: colord (over the system bus, through libcolord) keeps each
// output's profiles and its default, which the desktop's colour daemon
// loads; the X11 root window's _ICC_PROFILE property (_ICC_PROFILE_n for the
// n-th monitor) holds the default's bytes for the applications that read it.
// Either may be missing: what can be reached is used, and the summary says
// what was not.
#include "tools/kelvctl/association/display_profiles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <colord.h>

#include <cstdlib>
#include <memory>

#include "icc/md5.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {

// ---- GLib ownership -------------------------------------------------------

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct PtrArrayUnref {
    void operator()(GPtrArray* array) const { g_ptr_array_unref(array); }
};
using PtrArray = std::unique_ptr<GPtrArray, PtrArrayUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// Runs a libcolord call that reports through a GError, turning a failure
// into a message.
class ErrorSlot {
public:
    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }

private:
    GError* error_ = nullptr;
};

// ---- colord ------------------------------------------------------------------

std::string DeviceIdFor(const std::string& output) { return "xrandr-" + output; }

class Colord {
public:
    Colord() : client_(cd_client_new()) {
        ErrorSlot error;
        if (!cd_client_connect_sync(client_.get(), nullptr, error.out()) || !cd_client_get_has_server(client_.get())) {
            problem_ = "colord is not running or not reachable on the system bus" +
                       (error.failed() ? " (" + error.message() + ")" : std::string());
            client_.reset();
        }
    }
    bool reachable() const { return client_ != nullptr; }
    const std::string& problem() const { return problem_; }

    // The display device colord knows for the output (by its XRANDR_name,
    // as the desktops register it, or by the id kelvctl gives one), made
    // when there is none.
    GPtr<CdDevice> Device(const std::string& output, bool create) {
        ErrorSlot error;
        PtrArray devices(cd_client_get_devices_by_kind_sync(client_.get(), CD_DEVICE_KIND_DISPLAY, nullptr, error.out()));
        if (devices == nullptr) throw DisplayError("colord: cannot list its display devices: " + error.message());
        for (guint i = 0; i < devices->len; ++i) {
            CdDevice* device = CD_DEVICE(g_ptr_array_index(devices.get(), i));
            ErrorSlot connectError;
            if (!cd_device_connect_sync(device, nullptr, connectError.out())) continue;
            const char* name = cd_device_get_metadata_item(device, CD_DEVICE_METADATA_XRANDR_NAME);
            const char* id = cd_device_get_id(device);
            if ((name != nullptr && output == name) || (id != nullptr && DeviceIdFor(output) == id))
                return GPtr<CdDevice>(CD_DEVICE(g_object_ref(device)));
        }
        if (!create) return nullptr;
        std::unique_ptr<GHashTable, HashTableUnref> properties(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(properties.get(), const_cast<char*>(CD_DEVICE_PROPERTY_KIND), const_cast<char*>("display"));
        g_hash_table_insert(properties.get(), const_cast<char*>(CD_DEVICE_PROPERTY_MODE), const_cast<char*>("physical"));
        g_hash_table_insert(properties.get(), const_cast<char*>(CD_DEVICE_PROPERTY_COLORSPACE), const_cast<char*>("rgb"));
        g_hash_table_insert(properties.get(), const_cast<char*>(CD_DEVICE_METADATA_XRANDR_NAME),
                            const_cast<char*>(output.c_str()));
        ErrorSlot createError;
        GPtr<CdDevice> device(cd_client_create_device_sync(client_.get(), DeviceIdFor(output).c_str(), CD_OBJECT_SCOPE_DISK,
                                                           properties.get(), nullptr, createError.out()));
        if (device == nullptr) throw DisplayError("colord: cannot add a device for output " + output + ": " + createError.message());
        Connect(device.get());
        return device;
    }

    // colord's profile object for the file, registered when it has none.
    GPtr<CdProfile> Profile(const std::string& path, const std::string& bytes, bool create) {
        ErrorSlot findError;
        GPtr<CdProfile> profile(cd_client_find_profile_by_filename_sync(client_.get(), path.c_str(), nullptr, findError.out()));
        // colord names a profile "icc-" and the MD5 of its bytes; one of the
        // same bytes may be registered under another file name already.
        const std::string id = "icc-" + kelvapi::icc::HexText(kelvapi::icc::ComputeMd5(
                                            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (profile == nullptr && !bytes.empty()) {
            ErrorSlot byIdError;
            profile.reset(cd_client_find_profile_sync(client_.get(), id.c_str(), nullptr, byIdError.out()));
        }
        if (profile == nullptr && create) {
            std::unique_ptr<GHashTable, HashTableUnref> properties(g_hash_table_new(g_str_hash, g_str_equal));
            g_hash_table_insert(properties.get(), const_cast<char*>(CD_PROFILE_PROPERTY_FILENAME),
                                const_cast<char*>(path.c_str()));
            ErrorSlot createError;
            // colord keeps profiles of its own folders across restarts and refuses
            // to persist others; the device's mapping to this one is kept.
            profile.reset(cd_client_create_profile_sync(client_.get(), id.c_str(), CD_OBJECT_SCOPE_NORMAL, properties.get(),
                                                        nullptr, createError.out()));
            if (profile == nullptr)
                throw DisplayError("colord: cannot register the profile " + path + ": " + createError.message());
        }
        if (profile != nullptr) {
            ErrorSlot connectError;
            if (!cd_profile_connect_sync(profile.get(), nullptr, connectError.out()))
                throw DisplayError("colord: cannot read the profile " + path + ": " + connectError.message());
        }
        return profile;
    }

    void Connect(CdDevice* device) {
        ErrorSlot error;
        if (!cd_device_connect_sync(device, nullptr, error.out())) throw DisplayError("colord: " + error.message());
    }

private:
    GPtr<CdClient> client_;
    std::string problem_;
};

// ---- X11 ---------------------------------------------------------------------

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

struct ResourcesFree {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputInfoFree {
    void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

class X11Profiles {
public:
    X11Profiles() {
        if (std::getenv("DISPLAY") == nullptr) {
            problem_ = "no X display (DISPLAY is not set)";
            return;
        }
        display_.reset(XOpenDisplay(nullptr));
        if (display_ == nullptr) problem_ = std::string("cannot open the X display ") + std::getenv("DISPLAY");
    }
    bool reachable() const { return display_ != nullptr; }
    const std::string& problem() const { return problem_; }
    std::string name() const { return DisplayString(display_.get()); }

    // Connected outputs, the primary first.
    std::vector<std::string> Outputs() {
        std::vector<std::string> names;
        const Window root = DefaultRootWindow(display_.get());
        std::unique_ptr<XRRScreenResources, ResourcesFree> resources(XRRGetScreenResourcesCurrent(display_.get(), root));
        if (resources == nullptr) return names;
        const RROutput primary = XRRGetOutputPrimary(display_.get(), root);
        for (int i = 0; i < resources->noutput; ++i) {
            std::unique_ptr<XRROutputInfo, OutputInfoFree> info(
                XRRGetOutputInfo(display_.get(), resources.get(), resources->outputs[i]));
            if (info == nullptr || info->connection != RR_Connected) continue;
            const std::string name(info->name, static_cast<std::size_t>(info->nameLen));
            if (resources->outputs[i] == primary) names.insert(names.begin(), name);
            else names.push_back(name);
        }
        return names;
    }

    // _ICC_PROFILE for the first monitor, _ICC_PROFILE_n for the n-th, as
    // the X ICC profile convention numbers them (the order of RandR's
    // monitors, which is the Xinerama order).
    std::string AtomName(const std::string& output) {
        int count = 0;
        std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> monitors(
            XRRGetMonitors(display_.get(), DefaultRootWindow(display_.get()), True, &count), XRRFreeMonitors);
        int index = 0;
        for (int m = 0; monitors != nullptr && m < count; ++m)
            for (int o = 0; o < monitors.get()[m].noutput; ++o)
                if (OutputName(monitors.get()[m].outputs[o]) == output) index = m;
        return index == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(index);
    }

    void Set(const std::string& atomName, const std::string& bytes) {
        const Atom atom = XInternAtom(display_.get(), atomName.c_str(), False);
        XChangeProperty(display_.get(), DefaultRootWindow(display_.get()), atom, XA_CARDINAL, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(display_.get(), False);
    }

    // The property's bytes; empty when it is not set.
    std::string Get(const std::string& atomName) {
        const Atom atom = XInternAtom(display_.get(), atomName.c_str(), True);
        if (atom == None) return std::string();
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_.get(), DefaultRootWindow(display_.get()), atom, 0, 64L << 20, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data) != Success)
            return std::string();
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (type != XA_CARDINAL || format != 8 || data == nullptr) return std::string();
        return std::string(reinterpret_cast<const char*>(data), items);
    }

    void Delete(const std::string& atomName) {
        const Atom atom = XInternAtom(display_.get(), atomName.c_str(), True);
        if (atom == None) return;
        XDeleteProperty(display_.get(), DefaultRootWindow(display_.get()), atom);
        XSync(display_.get(), False);
    }

private:
    std::string OutputName(RROutput id) {
        std::unique_ptr<XRRScreenResources, ResourcesFree> resources(
            XRRGetScreenResourcesCurrent(display_.get(), DefaultRootWindow(display_.get())));
        if (resources == nullptr) return std::string();
        std::unique_ptr<XRROutputInfo, OutputInfoFree> info(XRRGetOutputInfo(display_.get(), resources.get(), id));
        return info == nullptr ? std::string() : std::string(info->name, static_cast<std::size_t>(info->nameLen));
    }

    DisplayPtr display_;
    std::string problem_;
};

class LinuxProfileStore : public DisplayProfileStore {
public:
    LinuxProfileStore() {
        if (!colord_.reachable() && !x11_.reachable())
            throw DisplayError("no colour manager and no display to associate a profile with: " + colord_.problem() +
                               "; " + x11_.problem());
    }

    std::string Description() const override {
        std::string text = colord_.reachable() ? "colord" : "no colord (" + colord_.problem() + ")";
        text += x11_.reachable() ? ", X11 display " + x11_.name() : ", no X11 display (" + x11_.problem() + ")";
        return text;
    }

    std::vector<std::string> Outputs() override {
        if (x11_.reachable()) return x11_.Outputs();
        throw DisplayError("without an X display kelvctl cannot tell which outputs are connected; name one with --output");
    }

    std::vector<AssociationStep> Associate(const std::string& output, const std::string& profile,
                                           bool makeDefault) override {
        const std::string bytes = ReadRegularFile(profile);
        std::vector<AssociationStep> steps;
        if (colord_.reachable()) {
            GPtr<CdDevice> device = colord_.Device(output, true);
            GPtr<CdProfile> registered = colord_.Profile(profile, bytes, true);
            ErrorSlot addError;
            if (!cd_device_add_profile_sync(device.get(), CD_DEVICE_RELATION_HARD, registered.get(), nullptr, addError.out()) &&
                !g_error_matches(*addError.out(), CD_DEVICE_ERROR, CD_DEVICE_ERROR_PROFILE_ALREADY_ADDED))
                throw DisplayError("colord: cannot add the profile to " + std::string(cd_device_get_id(device.get())) + ": " +
                                   addError.message());
            std::string what = "profile added";
            if (makeDefault) {
                ErrorSlot defaultError;
                if (!cd_device_make_profile_default_sync(device.get(), registered.get(), nullptr, defaultError.out()))
                    throw DisplayError("colord: cannot make the profile the default of " +
                                       std::string(cd_device_get_id(device.get())) + ": " + defaultError.message());
                what += " and made the default";
            }
            steps.push_back({"colord device " + std::string(cd_device_get_id(device.get())), what});
        } else {
            steps.push_back({"colord", "not reached: " + colord_.problem()});
        }
        if (x11_.reachable() && makeDefault) {
            const std::string atom = x11_.AtomName(output);
            x11_.Set(atom, bytes);
            steps.push_back({"X11 " + x11_.name() + " root window", atom + " set to the profile's " +
                                                                         std::to_string(bytes.size()) + " bytes"});
        }
        return steps;
    }

    std::vector<AssociationStep> Remove(const std::string& output, const std::string& profile) override {
        std::vector<AssociationStep> steps;
        std::string bytes;
        try {
            bytes = ReadRegularFile(profile);
        } catch (const InputError&) {
            // A profile whose file is gone can still be dissociated by name.
        }
        if (colord_.reachable()) {
            GPtr<CdDevice> device = colord_.Device(output, false);
            GPtr<CdProfile> registered = colord_.Profile(profile, bytes, false);
            if (device != nullptr && registered != nullptr) {
                ErrorSlot error;
                if (!cd_device_remove_profile_sync(device.get(), registered.get(), nullptr, error.out()) &&
                    !g_error_matches(*error.out(), CD_DEVICE_ERROR, CD_DEVICE_ERROR_PROFILE_DOES_NOT_EXIST))
                    throw DisplayError("colord: cannot remove the profile: " + error.message());
                steps.push_back({"colord device " + std::string(cd_device_get_id(device.get())), "profile removed"});
            } else {
                steps.push_back({"colord", "the output has no such profile"});
            }
        }
        if (x11_.reachable() && !bytes.empty()) {
            const std::string atom = x11_.AtomName(output);
            if (x11_.Get(atom) == bytes) {
                x11_.Delete(atom);
                steps.push_back({"X11 " + x11_.name() + " root window", atom + " removed"});
            }
        }
        return steps;
    }

    OutputProfiles List(const std::string& output) override {
        OutputProfiles result;
        result.output = output;
        if (colord_.reachable()) {
            GPtr<CdDevice> device = colord_.Device(output, false);
            if (device == nullptr) {
                result.notes.push_back("colord knows no device for this output");
            } else {
                result.notes.push_back("colord device " + std::string(cd_device_get_id(device.get())));
                PtrArray profiles(cd_device_get_profiles(device.get()));
                for (guint i = 0; profiles != nullptr && i < profiles->len; ++i) {
                    CdProfile* profile = CD_PROFILE(g_ptr_array_index(profiles.get(), i));
                    ErrorSlot error;
                    if (!cd_profile_connect_sync(profile, nullptr, error.out())) continue;
                    const char* file = cd_profile_get_filename(profile);
                    result.profiles.push_back(file != nullptr ? file : cd_profile_get_id(profile));
                }
                GPtr<CdProfile> standard(cd_device_get_default_profile(device.get()));
                if (standard != nullptr) {
                    ErrorSlot error;
                    if (cd_profile_connect_sync(standard.get(), nullptr, error.out()) &&
                        cd_profile_get_filename(standard.get()) != nullptr)
                        result.defaultProfile = cd_profile_get_filename(standard.get());
                }
            }
        } else {
            result.notes.push_back("colord not reached: " + colord_.problem());
        }
        if (x11_.reachable()) {
            const std::string atom = x11_.AtomName(output);
            const std::string bytes = x11_.Get(atom);
            result.notes.push_back(bytes.empty() ? atom + " is not set"
                                                 : atom + " holds " + std::to_string(bytes.size()) + " bytes" +
                                                       XBytesOwner(bytes, result.profiles));
        }
        return result;
    }

private:
    // " (the bytes of PROFILE)" when one of the listed files holds them.
    static std::string XBytesOwner(const std::string& bytes, const std::vector<std::string>& profiles) {
        for (const std::string& file : profiles) {
            try {
                if (ReadRegularFile(file) == bytes) return " (the bytes of " + file + ")";
            } catch (const InputError&) {
            }
        }
        return std::string();
    }

    Colord colord_;
    X11Profiles x11_;
};

}  // namespace

std::unique_ptr<DisplayProfileStore> OpenDisplayProfileStore() { return std::make_unique<LinuxProfileStore>(); }

}  // namespace kelvctl
