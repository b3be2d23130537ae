// X11: the gamma of each RandR CRTC (RandR 1.2 or later), through libXrandr;
// the outputs' EDIDs from their RandR "EDID" property.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/display/display_watch.h"

namespace kelvctl {

namespace {

// An X request refused by the server (BadMatch, BadValue, ...) is reported
// to the error handler; this one records it instead of ending the process.
int g_lastXError = 0;
int RecordXError(Display*, XErrorEvent* event) {
    g_lastXError = event->error_code;
    return 0;
}

class XErrorTrap {
public:
    XErrorTrap() : previous_(XSetErrorHandler(RecordXError)) { g_lastXError = 0; }
    ~XErrorTrap() { XSetErrorHandler(previous_); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    int Sync(Display* display) {
        XSync(display, False);
        return g_lastXError;
    }

private:
    int (*previous_)(Display*, XErrorEvent*);
};

struct DisplayCloser {
    void operator()(Display* d) const {
        if (d != nullptr) XCloseDisplay(d);
    }
};
struct ResourcesFree {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputFree {
    void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct GammaFree {
    void operator()(XRRCrtcGamma* g) const { XRRFreeGamma(g); }
};
struct XFree_ {
    void operator()(unsigned char* p) const { XFree(p); }
};
using DisplayPtr = std::shared_ptr<Display>;
using ResourcesPtr = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputPtr = std::unique_ptr<XRROutputInfo, OutputFree>;
using GammaPtr = std::unique_ptr<XRRCrtcGamma, GammaFree>;
using XBytesPtr = std::unique_ptr<unsigned char, XFree_>;

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

DisplayPtr OpenX(int* eventBase = nullptr) {
    DisplayPtr display(XOpenDisplay(nullptr), DisplayCloser());
    if (!display)
        throw DisplayError("cannot open the X display \"" + DisplayName() +
                           "\" (is DISPLAY set to a running X server you may use?)");
    int events = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display.get(), &events, &errorBase) || !XRRQueryVersion(display.get(), &major, &minor) ||
        major < 1 || (major == 1 && minor < 2))
        throw DisplayError("the X server \"" + DisplayName() + "\" has no RandR 1.2, which CRTC gamma needs");
    if (eventBase != nullptr) *eventBase = events;
    return display;
}

struct ConnectedOutput {
    std::string name;
    RROutput output;
    RRCrtc crtc;
    bool primary;
};

std::vector<ConnectedOutput> ConnectedOutputs(Display* display) {
    const Window root = DefaultRootWindow(display);
    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources) throw DisplayError("the X server gave no screen resources");
    const RROutput primary = XRRGetOutputPrimary(display, root);
    std::vector<ConnectedOutput> outputs;
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputPtr info(XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (!info || info->connection != RR_Connected || info->crtc == 0) continue;
        ConnectedOutput output{std::string(info->name, static_cast<std::size_t>(info->nameLen)), resources->outputs[i],
                               info->crtc, resources->outputs[i] == primary};
        if (output.primary) outputs.insert(outputs.begin(), output);
        else outputs.push_back(output);
    }
    return outputs;
}

// An EDID is 128 bytes a block, at most 255 extension blocks.
constexpr long kMaxEdidLongs = 256 * 128 / 4;

class X11Gamma : public DisplayGamma {
public:
    X11Gamma(DisplayPtr display, ConnectedOutput output) : display_(std::move(display)), output_(std::move(output)) {
        size_ = XRRGetCrtcGammaSize(display_.get(), output_.crtc);
        if (size_ < 2) throw DisplayError("output " + output_.name + " has no gamma ramp (its CRTC's gamma size is " +
                                          std::to_string(size_) + ")");
    }

    std::string Name() const override { return output_.name; }
    std::string Description() const override { return "X11 display " + DisplayName() + ", output " + output_.name; }
    std::string Key() const override { return SafeFileKey("x11-" + DisplayName() + "-" + output_.name); }
    std::string MonitorId() const override { return output_.name; }
    std::string EdidOrigin() const override { return "X11 RandR property EDID of output " + output_.name; }
    std::size_t RampSize() const override { return static_cast<std::size_t>(size_); }

    std::vector<uint8_t> Edid() override {
        const Atom edid = XInternAtom(display_.get(), RR_PROPERTY_RANDR_EDID, True);
        if (edid == None) return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XErrorTrap trap;
        const int result = XRRGetOutputProperty(display_.get(), output_.output, edid, 0, kMaxEdidLongs, False, False,
                                                AnyPropertyType, &type, &format, &count, &after, &data);
        const XBytesPtr owned(data);
        if (trap.Sync(display_.get()) != 0 || result != Success || format != 8 || data == nullptr) return {};
        return std::vector<uint8_t>(data, data + count);
    }

    GammaRamp Read() override {
        XErrorTrap trap;
        const GammaPtr gamma(XRRGetCrtcGamma(display_.get(), output_.crtc));
        if (trap.Sync(display_.get()) != 0 || !gamma || gamma->size != size_)
            throw DisplayError("cannot read the gamma of output " + output_.name);
        GammaRamp ramp;
        unsigned short* sources[3] = {gamma->red, gamma->green, gamma->blue};
        for (int c = 0; c < 3; ++c) ramp.channel[c].assign(sources[c], sources[c] + size_);
        return ramp;
    }

    void Write(const GammaRamp& ramp) override {
        if (ramp.size() != static_cast<std::size_t>(size_))
            throw DisplayError("a gamma ramp of the wrong size for output " + output_.name);
        const GammaPtr gamma(XRRAllocGamma(size_));
        if (!gamma) throw DisplayError("out of memory for a gamma ramp");
        unsigned short* targets[3] = {gamma->red, gamma->green, gamma->blue};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < size_; ++i) targets[c][i] = ramp.channel[c][static_cast<std::size_t>(i)];
        XErrorTrap trap;
        XRRSetCrtcGamma(display_.get(), output_.crtc, gamma.get());
        const int error = trap.Sync(display_.get());
        if (error != 0)
            throw DisplayError("the X server refused the gamma of output " + output_.name + " (X error " +
                               std::to_string(error) + ")");
    }

private:
    DisplayPtr display_;
    ConnectedOutput output_;
    int size_ = 0;
};

// The stop signals end up as one byte in a pipe the watcher polls beside the
// X connection; a handler may do no more than that.
int g_stopPipe[2] = {-1, -1};
void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (write(g_stopPipe[1], &byte, 1) < 0) {
        // Nothing to do: the pipe holds a byte already.
    }
    errno = saved;
}

class X11Watch : public DisplayWatch {
public:
    X11Watch() : display_(OpenX(&eventBase_)) {
        if (g_stopPipe[0] < 0) {
            if (pipe(g_stopPipe) != 0) throw DisplayError("cannot make a pipe for the stop signals");
            for (int fd : g_stopPipe) {
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
        XRRSelectInput(display_.get(), DefaultRootWindow(display_.get()),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        XFlush(display_.get());
    }

    WatchEvent Wait(int timeoutMs) override {
        if (DrainEvents()) return WatchEvent::DisplaysChanged;
        pollfd fds[2] = {{g_stopPipe[0], POLLIN, 0}, {ConnectionNumber(display_.get()), POLLIN, 0}};
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) throw DisplayError("waiting for display events failed");
        if (fds[0].revents & POLLIN) return WatchEvent::Stop;
        if (fds[1].revents & (POLLHUP | POLLERR)) throw DisplayError("the X display " + DisplayName() + " went away");
        if (ready < 0) return WatchEvent::Tick;  // a signal that is not a stop
        return DrainEvents() ? WatchEvent::DisplaysChanged : WatchEvent::Tick;
    }

    // The session's end reaches an X client as SIGHUP or SIGTERM, which Wait
    // reports as Stop.
    void OnSessionEnd(std::function<void()>) override {}

private:
    bool DrainEvents() {
        bool changed = false;
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            XRRUpdateConfiguration(&event);
            changed = changed || event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify;
        }
        return changed;
    }

    int eventBase_ = 0;
    DisplayPtr display_;
};

}  // namespace

std::vector<DisplayOutput> ListDisplayOutputs() {
    const DisplayPtr display = OpenX();
    std::vector<DisplayOutput> list;
    for (const ConnectedOutput& output : ConnectedOutputs(display.get())) {
        const int size = XRRGetCrtcGammaSize(display.get(), output.crtc);
        list.push_back({output.name, std::string(output.primary ? "primary, " : "") + "X11 display " + DisplayName() +
                                         ", gamma size " + std::to_string(size)});
    }
    return list;
}

std::vector<std::unique_ptr<DisplayGamma>> OpenDisplayGammas(const std::vector<std::string>& names) {
    const DisplayPtr display = OpenX();
    const std::vector<ConnectedOutput> outputs = ConnectedOutputs(display.get());
    if (outputs.empty()) throw DisplayError("the X display " + DisplayName() + " has no connected output with a CRTC");
    std::vector<std::unique_ptr<DisplayGamma>> opened;
    if (names.empty()) {
        // An output whose CRTC has no gamma (some virtual ones) is left out of
        // "every output"; named, it is an error.
        for (const ConnectedOutput& output : outputs)
            if (XRRGetCrtcGammaSize(display.get(), output.crtc) >= 2)
                opened.push_back(std::make_unique<X11Gamma>(display, output));
        if (opened.empty()) throw DisplayError("no connected output of X display " + DisplayName() + " has a gamma ramp");
        return opened;
    }
    for (const std::string& name : names) {
        std::string connected;
        bool found = false;
        for (const ConnectedOutput& output : outputs) {
            if (output.name == name) {
                opened.push_back(std::make_unique<X11Gamma>(display, output));
                found = true;
                break;
            }
            connected += (connected.empty() ? "" : ", ") + output.name;
        }
        if (!found)
            throw DisplayError("no connected output \"" + name + "\" on X display " + DisplayName() + " (connected: " +
                               connected + ")");
    }
    return opened;
}

std::string DisplayKey() { return SafeFileKey("x11-" + DisplayName()); }

std::unique_ptr<DisplayWatch> WatchDisplays() { return std::make_unique<X11Watch>(); }

}  // namespace kelvctl
