// X11: the gamma of a RandR CRTC (RandR 1.2 or later), through libXrandr.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

#include "tools/kelvctl/display/display_gamma.h"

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
    void operator()(Display* d) const { XCloseDisplay(d); }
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
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;
using ResourcesPtr = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputPtr = std::unique_ptr<XRROutputInfo, OutputFree>;
using GammaPtr = std::unique_ptr<XRRCrtcGamma, GammaFree>;

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

DisplayPtr OpenX() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        throw DisplayError("cannot open the X display \"" + DisplayName() +
                           "\" (is DISPLAY set to a running X server you may use?)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase) || !XRRQueryVersion(display.get(), &major, &minor) ||
        major < 1 || (major == 1 && minor < 2))
        throw DisplayError("the X server \"" + DisplayName() + "\" has no RandR 1.2, which CRTC gamma needs");
    return display;
}

struct ConnectedOutput {
    std::string name;
    RRCrtc crtc;
    bool primary;
};

std::vector<ConnectedOutput> ConnectedOutputs(Display* display, ResourcesPtr& resources) {
    const Window root = DefaultRootWindow(display);
    resources.reset(XRRGetScreenResourcesCurrent(display, root));
    if (!resources) throw DisplayError("the X server gave no screen resources");
    const RROutput primary = XRRGetOutputPrimary(display, root);
    std::vector<ConnectedOutput> outputs;
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputPtr info(XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (!info || info->connection != RR_Connected || info->crtc == 0) continue;
        ConnectedOutput output{std::string(info->name, static_cast<std::size_t>(info->nameLen)), info->crtc,
                               resources->outputs[i] == primary};
        if (output.primary) outputs.insert(outputs.begin(), output);
        else outputs.push_back(output);
    }
    return outputs;
}

class X11Gamma : public DisplayGamma {
public:
    X11Gamma(DisplayPtr display, ConnectedOutput output) : display_(std::move(display)), output_(std::move(output)) {
        size_ = XRRGetCrtcGammaSize(display_.get(), output_.crtc);
        if (size_ < 2) throw DisplayError("output " + output_.name + " has no gamma ramp (its CRTC's gamma size is " +
                                          std::to_string(size_) + ")");
    }

    std::string Description() const override { return "X11 display " + DisplayName() + ", output " + output_.name; }
    std::string Key() const override { return SafeFileKey("x11-" + DisplayName() + "-" + output_.name); }
    std::size_t RampSize() const override { return static_cast<std::size_t>(size_); }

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
        if (ramp.size() != static_cast<std::size_t>(size_)) throw DisplayError("a gamma ramp of the wrong size for " + output_.name);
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

}  // namespace

std::vector<DisplayOutput> ListDisplayOutputs() {
    const DisplayPtr display = OpenX();
    ResourcesPtr resources;
    std::vector<DisplayOutput> list;
    for (const ConnectedOutput& output : ConnectedOutputs(display.get(), resources)) {
        const int size = XRRGetCrtcGammaSize(display.get(), output.crtc);
        list.push_back({output.name, std::string(output.primary ? "primary, " : "") + "X11 display " + DisplayName() +
                                         ", gamma size " + std::to_string(size)});
    }
    return list;
}

std::unique_ptr<DisplayGamma> OpenDisplayGamma(const std::string& name) {
    DisplayPtr display = OpenX();
    ResourcesPtr resources;
    const std::vector<ConnectedOutput> outputs = ConnectedOutputs(display.get(), resources);
    if (outputs.empty()) throw DisplayError("the X display " + DisplayName() + " has no connected output with a CRTC");
    std::string names;
    for (const ConnectedOutput& output : outputs) {
        if (name.empty() || output.name == name) return std::make_unique<X11Gamma>(std::move(display), output);
        names += (names.empty() ? "" : ", ") + output.name;
    }
    throw DisplayError("no connected output \"" + name + "\" on X display " + DisplayName() + " (connected: " + names + ")");
}

}  // namespace kelvctl
