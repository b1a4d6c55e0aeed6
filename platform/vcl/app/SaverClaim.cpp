#include "vcl/app/SaverClaim.h"

#include "win32/DisplayLoss.h"

#include <X11/Xlib.h>

#include <string>

TSaverClaim::TSaverClaim() {
    // The saver's first connection: a server going away from here on ends it with one line.
    InstallDisplayLossHandler();
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) return;
    const int screen = DefaultScreen(FDisplay);
    const std::string name = "_OSTRELLE_SAVER_S" + std::to_string(screen);
    const Atom selection = XInternAtom(FDisplay, name.c_str(), False);
    // Looking and claiming under a server grab: two savers started together cannot both
    // find the selection free.
    XGrabServer(FDisplay);
    if (XGetSelectionOwner(FDisplay, selection) != None) {
        FHeld = false;
    } else {
        const ::Window owner =
            XCreateSimpleWindow(FDisplay, RootWindow(FDisplay, screen), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(FDisplay, selection, owner, CurrentTime);
        FHeld = XGetSelectionOwner(FDisplay, selection) == owner;
    }
    XUngrabServer(FDisplay);
    XSync(FDisplay, False);
}

TSaverClaim::~TSaverClaim() {
    if (FDisplay) XCloseDisplay(FDisplay);
}
