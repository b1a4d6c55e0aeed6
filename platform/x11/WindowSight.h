#pragma once
// Whether anything of an X11 window can be seen, from what the server told us of it: its map
// state, its visibility (VisibilityNotify: SDL2 passes it on only as a raw event) and, where
// the server has the DPMS extension, whether the monitors are powered off. A window nobody can
// see wants no frames.

#include <cstdint>
#include <optional>

struct _XDisplay;

enum class TWindowVisibility { Unobscured, PartiallyObscured, FullyObscured };

struct TWindowSight {
    bool Mapped = true;
    TWindowVisibility Visibility = TWindowVisibility::Unobscured;
};

// The DPMS extension's power levels, as its protocol numbers them.
enum TDpmsLevel : uint16_t { DpmsOn = 0, DpmsStandby = 1, DpmsSuspend = 2, DpmsOff = 3 };

// What the DPMS extension reports; Present false where the server has none.
struct TDpmsReading {
    bool Present = false;
    bool Enabled = false; // DPMS is in force (DPMSInfo's state)
    uint16_t PowerLevel = DpmsOn;
};

// True while the monitors show nothing: DPMS present, in force and at any level but on.
bool MonitorsPoweredOff(const TDpmsReading& dpms);
// True when a frame drawn in the window could be seen.
bool WindowShowsFrames(const TWindowSight& sight, bool monitorsOff);

// Asks the server (one round trip); no DPMS where the extension is missing.
TDpmsReading ReadDpms(_XDisplay* display);
