#include "x11/SaverClaim.h"

#include "win32/DisplayLoss.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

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
