/*
 * Reads each X screen's size and monitors from the server and tells the caller when to read them
 * again. A caller polls TakeChange and, on true, calls Monitors, which gathers one report per
 * screen and passes them to MonitorsToCover. RandR events only prompt a new look: the layout is
 * always asked of the server, never pieced together from events. Without a usable RandR the
 * reports carry sizes alone and the timer does the prompting.
 */
#include "x11/MonitorWatch.h"

#include "win32/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::unique_ptr<TMonitorWatch> TMonitorWatch::Open() {
    InstallXErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::unique_ptr<TMonitorWatch>(new TMonitorWatch(display));
}

TMonitorWatch::TMonitorWatch(Display* display) : FDisplay(display) {
    int errorBase = 0, major = 0, minor = 0;
    // The CRTC and output requests came with RandR 1.2, so an older server is treated as having
    // none.
    FRandr = XRRQueryExtension(FDisplay, &FRandrEventBase, &errorBase) &&
             XRRQueryVersion(FDisplay, &major, &minor) && (major > 1 || minor >= 2);
    // Any major above 1 is stored as 99, or 2.0 would fail the test for minor 5 in ReadScreen.
    FRandrMinor = major > 1 ? 99 : minor;
    if (!FRandr) return;
    for (int screen = 0; screen < ScreenCount(FDisplay); ++screen)
        XRRSelectInput(FDisplay, RootWindow(FDisplay, screen),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    XFlush(FDisplay);
}

TMonitorWatch::~TMonitorWatch() { XCloseDisplay(FDisplay); }

TScreenReport TMonitorWatch::ReadScreen(int screen) {
    TScreenReport report;
    const ::Window root = RootWindow(FDisplay, screen);
    // Asked of the server: Xlib's own figures follow a resize only once its event is read.
    ::Window rootOfRoot = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // On failure the report stays 0 by 0, and MonitorsToCover skips that screen.
    if (!XGetGeometry(FDisplay, root, &rootOfRoot, &x, &y, &width, &height, &border, &depth))
        return report;
    report.Width = int(width);
    report.Height = int(height);
    if (!FRandr) return report;
    if (FRandrMinor >= 5) {
        // Monitors as the desktop sees them: outputs grouped, and the ones set by hand.
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* monitors = XRRGetMonitors(FDisplay, root, True, &count);
        for (int i = 0; monitors && i < count; ++i)
            report.Monitors.push_back(
                {screen, monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
        if (monitors) XRRFreeMonitors(monitors);
        return report;
    }
    // Before RandR 1.5: every CRTC that shows something.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(FDisplay, root);
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(FDisplay, resources, resources->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None && crtc->noutput > 0)
            report.Monitors.push_back(
                {screen, crtc->x, crtc->y, int(crtc->width), int(crtc->height)});
        XRRFreeCrtcInfo(crtc);
    }
    if (resources) XRRFreeScreenResources(resources);
    return report;
}

std::vector<TMonitorArea> TMonitorWatch::Monitors() {
    std::vector<TScreenReport> screens;
    TXErrorTrap trap(FDisplay); // a CRTC may go between listing and asking
    for (int screen = 0; screen < ScreenCount(FDisplay); ++screen)
        screens.push_back(ReadScreen(screen));
    return MonitorsToCover(screens);
}

namespace {
// How often the monitors are read without news of a change.
constexpr auto kLookAgain = std::chrono::milliseconds(500);
} // namespace

bool TMonitorWatch::TakeChange() {
    const auto now = std::chrono::steady_clock::now();
    // With the last look at 0 ms, a call at 499 ms needs an event to return true, while one at 500
    // ms does not.
    bool changed = now - FLastLook >= kLookAgain;
    // XNextEvent would block on an empty queue, so XPending is asked before each one. The queue is
    // drained without RandR too, though its events then count for nothing.
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        if (!FRandr) continue;
        const int type = event.type - FRandrEventBase;
        if (type == RRScreenChangeNotify || type == RRNotify) {
            XRRUpdateConfiguration(&event);
            changed = true;
        }
    }
    // A burst of events read in one call gives a single true, and each true restarts the 500 ms
    // wait.
    if (changed) FLastLook = now;
    return changed;
}
