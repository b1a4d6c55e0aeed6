#pragma once
// The monitors of every X screen of the display, read through RandR on a connection of our
// own, and word when they change (a resolution change, a monitor plugged in, switched off
// or moved). SDL's own list covers the screen DISPLAY names only and misses moves, so a
// standalone saver follows this one. The connection also makes the saver's windows
// (FormWindow.h), so it must outlive them.

#include "x11/MonitorLayout.h"

#include <chrono>
#include <memory>
#include <vector>

struct _XDisplay;

class TMonitorWatch {
public:
    // Connects to the display DISPLAY names; null when it cannot.
    static std::unique_ptr<TMonitorWatch> Open();
    ~TMonitorWatch();
    TMonitorWatch(const TMonitorWatch&) = delete;
    TMonitorWatch& operator=(const TMonitorWatch&) = delete;

    _XDisplay* Connection() const { return FDisplay; }
    // The areas to cover as the server reports them now (MonitorsToCover).
    std::vector<TMonitorArea> Monitors();
    // True when the server reported a change of screen size, outputs or monitors since the
    // last call, or when it is time to look again: monitors set by hand (xrandr
    // --setmonitor) come and go without a word. Never waits.
    bool TakeChange();

private:
    explicit TMonitorWatch(_XDisplay* display);
    TScreenReport ReadScreen(int screen);

    _XDisplay* FDisplay;
    bool FRandr = false;
    int FRandrEventBase = 0;
    int FRandrMinor = 0;
    std::chrono::steady_clock::time_point FLastLook = std::chrono::steady_clock::now();
};
