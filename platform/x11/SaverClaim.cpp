#include "x11/SaverClaim.h"

#include "win32/DisplayLoss.h"
#include "win32/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

Atom PidAtom(Display* display) { return XInternAtom(display, "_NET_WM_PID", False); }

// Who the owner window says it is, so that another process can end it.
void NameOwner(Display* display, ::Window owner) {
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, owner, PidAtom(display), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const std::string host = HostName();
    XChangeProperty(display, owner, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host.data()), int(host.size()));
}

std::string ClientMachine(Display* display, ::Window owner) {
    XTextProperty text{};
    if (!XGetWMClientMachine(display, owner, &text) || !text.value) return {};
    std::string host(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return host;
}

std::optional<pid_t> OwnerPid(Display* display, ::Window owner) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(display, owner, PidAtom(display), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data) {
        const unsigned long value = *reinterpret_cast<unsigned long*>(data);
        if (value > 0 && value <= unsigned(INT_MAX)) pid = pid_t(value);
    }
    if (data) XFree(data);
    return pid;
}

} // namespace

TSaverClaim::TSaverClaim() {
    // The saver's first connection: a server going away from here on ends it with one line.
    InstallDisplayLossHandler();
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) return;
    // A standalone saver covers every screen of the display, so it claims each of them: a
    // second one finds its screen taken whichever screen DISPLAY names.
    std::vector<Atom> selections;
    for (int screen = 0; screen < ScreenCount(FDisplay); ++screen) {
        const std::string name = "_OSTRELLE_SAVER_S" + std::to_string(screen);
        selections.push_back(XInternAtom(FDisplay, name.c_str(), False));
    }
    // Looking and claiming under a server grab: two savers started together cannot both
    // find the selections free.
    XGrabServer(FDisplay);
    for (const Atom selection : selections)
        if (XGetSelectionOwner(FDisplay, selection) != None) FHeld = false;
    if (FHeld) {
        const int screen = DefaultScreen(FDisplay);
        const ::Window owner =
            XCreateSimpleWindow(FDisplay, RootWindow(FDisplay, screen), 0, 0, 1, 1, 0, 0, 0);
        NameOwner(FDisplay, owner);
        for (const Atom selection : selections) {
            XSetSelectionOwner(FDisplay, selection, owner, CurrentTime);
            FHeld = FHeld && XGetSelectionOwner(FDisplay, selection) == owner;
        }
    }
    XUngrabServer(FDisplay);
    XSync(FDisplay, False);
}

TSaverClaim::~TSaverClaim() {
    if (FDisplay) XCloseDisplay(FDisplay);
}

std::optional<pid_t> TSaverClaim::HolderPid() {
    InstallDisplayLossHandler();
    InstallXErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const std::string name = "_OSTRELLE_SAVER_S" + std::to_string(DefaultScreen(display));
    std::optional<pid_t> pid;
    const ::Window owner = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
    // A pid means something only on the host it was taken on.
    if (owner != None) {
        // The saver may end (and its window go) while we read.
        TXErrorTrap trap(display);
        if (ClientMachine(display, owner) == HostName()) pid = OwnerPid(display, owner);
        if (trap.Failed()) pid.reset();
    }
    XCloseDisplay(display);
    return pid;
}
