#pragma once
// Which monitors a standalone saver covers, and which of its windows survive a change of
// them: pure rules, kept apart from the X server that reports the monitors.

#include <cstddef>
#include <vector>

// One monitor: its X screen and its rectangle in that screen's root coordinates.
struct TMonitorArea {
    int Screen = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TMonitorArea&) const = default;
};

// What the server reports for one X screen: its size and the monitors on it.
struct TScreenReport {
    int Width = 0;
    int Height = 0;
    std::vector<TMonitorArea> Monitors;
};

// At most this many windows: a server that reports more is answered with the first ones.
inline constexpr size_t MaxCoveredMonitors = 16;

// The areas to cover, screen by screen in the order reported: each monitor cut to its
// screen, empty ones left out, one window for monitors that show the same rectangle
// (mirrored outputs), and the whole screen for a screen that reports no monitor.
std::vector<TMonitorArea> MonitorsToCover(const std::vector<TScreenReport>& screens);

// For each wanted area, the index of the current window that covers exactly it already, or
// -1 where a new window is needed; a current window no index names is to be closed.
std::vector<int> WindowsToKeep(const std::vector<TMonitorArea>& current,
                               const std::vector<TMonitorArea>& wanted);
