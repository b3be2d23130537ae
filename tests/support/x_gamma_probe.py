#!/usr/bin/env python3
"""A test's own X client, apart from the program under test: reads and sets a
RandR output's CRTC gamma and EDID property, and reads the screen's
XFree86-VidMode gamma (where Wine sets it). Ramps are CSV rows
"index,red,green,blue" of 16-bit values. Uses DISPLAY.

  x_gamma_probe.py outputs                 connected outputs: NAME CRTC GAMMA-SIZE
  x_gamma_probe.py read OUTPUT             the output's CRTC gamma
  x_gamma_probe.py write OUTPUT FILE|-     sets it from a CSV file (- standard input)
  x_gamma_probe.py set-edid OUTPUT FILE    sets the output's "EDID" property to the file's bytes
  x_gamma_probe.py vidmode-read            screen 0's VidMode gamma ramp
  x_gamma_probe.py vidmode-write FILE|-    sets it from a CSV file
"""
import ctypes
import ctypes.util
import sys

XID = ctypes.c_ulong


class ScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(XID)), ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(XID)),
                ("nmode", ctypes.c_int), ("modes", ctypes.c_void_p)]


class OutputInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("crtc", XID), ("name", ctypes.c_char_p), ("nameLen", ctypes.c_int),
                ("mm_width", ctypes.c_ulong), ("mm_height", ctypes.c_ulong), ("connection", ctypes.c_ushort),
                ("subpixel_order", ctypes.c_ushort), ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(XID)),
                ("nclone", ctypes.c_int), ("clones", ctypes.POINTER(XID)), ("nmode", ctypes.c_int),
                ("npreferred", ctypes.c_int), ("modes", ctypes.POINTER(XID))]


class CrtcGamma(ctypes.Structure):
    _fields_ = [("size", ctypes.c_int), ("red", ctypes.POINTER(ctypes.c_ushort)),
                ("green", ctypes.POINTER(ctypes.c_ushort)), ("blue", ctypes.POINTER(ctypes.c_ushort))]


def load(name):
    path = ctypes.util.find_library(name) or "lib%s.so" % name
    return ctypes.CDLL(path)


x11 = load("X11")
xrandr = load("Xrandr")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = XID
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = XID
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xrandr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(ScreenResources)
xrandr.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, XID]
xrandr.XRRGetOutputInfo.restype = ctypes.POINTER(OutputInfo)
xrandr.XRRGetOutputInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(ScreenResources), XID]
xrandr.XRRGetCrtcGammaSize.argtypes = [ctypes.c_void_p, XID]
xrandr.XRRGetCrtcGamma.restype = ctypes.POINTER(CrtcGamma)
xrandr.XRRGetCrtcGamma.argtypes = [ctypes.c_void_p, XID]
xrandr.XRRAllocGamma.restype = ctypes.POINTER(CrtcGamma)
xrandr.XRRAllocGamma.argtypes = [ctypes.c_int]
xrandr.XRRSetCrtcGamma.argtypes = [ctypes.c_void_p, XID, ctypes.POINTER(CrtcGamma)]
xrandr.XRRFreeGamma.argtypes = [ctypes.POINTER(CrtcGamma)]
xrandr.XRRConfigureOutputProperty.argtypes = [ctypes.c_void_p, XID, XID, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_long)]
xrandr.XRRChangeOutputProperty.argtypes = [ctypes.c_void_p, XID, XID, XID, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_char_p, ctypes.c_int]

XA_INTEGER = 19
PROP_MODE_REPLACE = 0
RR_CONNECTED = 0


def fail(message):
    sys.stderr.write("x_gamma_probe: %s\n" % message)
    sys.exit(1)


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the X display")
    return display


def outputs(display):
    resources = xrandr.XRRGetScreenResourcesCurrent(display, x11.XDefaultRootWindow(display))
    found = []
    for i in range(resources.contents.noutput):
        output = resources.contents.outputs[i]
        info = xrandr.XRRGetOutputInfo(display, resources, output).contents
        if info.connection == RR_CONNECTED:
            found.append((info.name[:info.nameLen].decode(), output, info.crtc))
    return found


def find_output(display, name):
    for found in outputs(display):
        if found[0] == name:
            return found
    fail("no connected output %s" % name)


def print_ramp(channels):
    lines = ["index,red,green,blue"]
    lines += ["%d,%d,%d,%d" % (i, channels[0][i], channels[1][i], channels[2][i]) for i in range(len(channels[0]))]
    sys.stdout.write("\n".join(lines) + "\n")


def parse_ramp(text):
    channels = [[], [], []]
    for line in text.splitlines():
        if not line or line.startswith("index"):
            continue
        fields = [int(f) for f in line.split(",")]
        for c in range(3):
            channels[c].append(fields[c + 1])
    return channels


def read(name):
    display = open_display()
    _, _, crtc = find_output(display, name)
    gamma = xrandr.XRRGetCrtcGamma(display, crtc).contents
    print_ramp([[getattr(gamma, ch)[i] for i in range(gamma.size)] for ch in ("red", "green", "blue")])


def write(name, source):
    channels = parse_ramp(sys.stdin.read() if source == "-" else open(source).read())
    display = open_display()
    _, _, crtc = find_output(display, name)
    size = xrandr.XRRGetCrtcGammaSize(display, crtc)
    if len(channels[0]) != size:
        fail("the ramp has %d entries, the CRTC %d" % (len(channels[0]), size))
    gamma = xrandr.XRRAllocGamma(size)
    for c, ch in enumerate(("red", "green", "blue")):
        target = getattr(gamma.contents, ch)
        for i in range(size):
            target[i] = channels[c][i]
    xrandr.XRRSetCrtcGamma(display, crtc, gamma)
    x11.XSync(display, 0)
    xrandr.XRRFreeGamma(gamma)
    x11.XCloseDisplay(display)


def set_edid(name, path):
    data = open(path, "rb").read()
    display = open_display()
    _, output, _ = find_output(display, name)
    atom = x11.XInternAtom(display, b"EDID", 0)
    xrandr.XRRConfigureOutputProperty(display, output, atom, 0, 0, 0, None)
    xrandr.XRRChangeOutputProperty(display, output, atom, XA_INTEGER, 8, PROP_MODE_REPLACE, data, len(data))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def vidmode_read():
    vidmode = load("Xxf86vm")
    display = open_display()
    size = ctypes.c_int(0)
    if not vidmode.XF86VidModeGetGammaRampSize(ctypes.c_void_p(display), 0, ctypes.byref(size)) or size.value < 2:
        fail("the X server gives no VidMode gamma ramp")
    channels = [(ctypes.c_ushort * size.value)() for _ in range(3)]
    if not vidmode.XF86VidModeGetGammaRamp(ctypes.c_void_p(display), 0, size, *channels):
        fail("XF86VidModeGetGammaRamp failed")
    print_ramp([list(ch) for ch in channels])


def vidmode_write(source):
    channels = parse_ramp(sys.stdin.read() if source == "-" else open(source).read())
    vidmode = load("Xxf86vm")
    display = open_display()
    size = len(channels[0])
    arrays = [(ctypes.c_ushort * size)(*channels[c]) for c in range(3)]
    if not vidmode.XF86VidModeSetGammaRamp(ctypes.c_void_p(display), 0, size, *arrays):
        fail("XF86VidModeSetGammaRamp failed")
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def main(args):
    if args == ["outputs"]:
        display = open_display()
        for name, _, crtc in outputs(display):
            print("%s %d %d" % (name, crtc, xrandr.XRRGetCrtcGammaSize(display, crtc) if crtc else 0))
    elif len(args) == 2 and args[0] == "read":
        read(args[1])
    elif len(args) == 3 and args[0] == "write":
        write(args[1], args[2])
    elif len(args) == 3 and args[0] == "set-edid":
        set_edid(args[1], args[2])
    elif args == ["vidmode-read"]:
        vidmode_read()
    elif len(args) == 2 and args[0] == "vidmode-write":
        vidmode_write(args[1])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv[1:])
