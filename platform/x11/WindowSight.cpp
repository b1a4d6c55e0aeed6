/*
 * Reads the monitors' power state from the server and decides, from that and a window's map state
 * and visibility, whether a frame could be seen.
 */
#include "x11/WindowSight.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

static_assert(DpmsOn == DPMSModeOn && DpmsStandby == DPMSModeStandby &&
              DpmsSuspend == DPMSModeSuspend && DpmsOff == DPMSModeOff);

bool MonitorsPoweredOff(const TDpmsReading& dpms) {
    return dpms.Present && dpms.Enabled && dpms.PowerLevel != DpmsOn;
}

bool WindowShowsFrames(const TWindowSight& sight, bool monitorsOff) {
    return sight.Mapped && sight.Visibility != TWindowVisibility::FullyObscured && !monitorsOff;
}

TDpmsReading ReadDpms(Display* display) {
    TDpmsReading reading;
    int event = 0, error = 0;
    // Any failed query returns Present false, which MonitorsPoweredOff takes as monitors on, so
    // frames are still drawn.
    if (!display || !DPMSQueryExtension(display, &event, &error) || !DPMSCapable(display))
        return reading;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return reading;
    reading.Present = true;
    reading.Enabled = enabled != False;
    reading.PowerLevel = level;
    return reading;
}
