/*
 * Turns the server's report of each screen into the rectangles to cover, then pairs those with the
 * windows already open. Both steps rest on TMonitorArea's equality of screen, position and size,
 * so a monitor that moves or resizes by one pixel needs a new window. Nothing is kept between
 * calls.
 */
#include "x11/MonitorLayout.h"

#include <algorithm>

std::vector<TMonitorArea> MonitorsToCover(const std::vector<TScreenReport>& screens) {
    std::vector<TMonitorArea> areas;
    for (size_t screen = 0; screen < screens.size(); ++screen) {
        const TScreenReport& report = screens[screen];
        if (report.Width <= 0 || report.Height <= 0) continue;
        bool covered = false;
        for (const TMonitorArea& monitor : report.Monitors) {
            // A monitor reaching past its screen (while a resize is under way) shows only
            // the screen's part.
            const int left = std::max(monitor.X, 0), top = std::max(monitor.Y, 0);
            // On a screen 1920 wide, a monitor at X 1280 with Width 1024 ends at 1920 instead of
            // 2304, leaving an area 640 wide.
            const int right = std::min(monitor.X + monitor.Width, report.Width);
            const int bottom = std::min(monitor.Y + monitor.Height, report.Height);
            if (monitor.Width <= 0 || monitor.Height <= 0 || right <= left || bottom <= top)
                continue;
            // Stays false when every monitor is empty or off the screen, so the whole screen is
            // covered instead.
            covered = true;
            const TMonitorArea area{int(screen), left, top, right - left, bottom - top};
            if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
        }
        if (!covered) areas.push_back({int(screen), 0, 0, report.Width, report.Height});
    }
    if (areas.size() > MaxCoveredMonitors) areas.resize(MaxCoveredMonitors);
    return areas;
}

std::vector<int> WindowsToKeep(const std::vector<TMonitorArea>& current,
                               const std::vector<TMonitorArea>& wanted) {
    std::vector<int> keep(wanted.size(), -1);
    std::vector<bool> taken(current.size(), false);
    for (size_t i = 0; i < wanted.size(); ++i)
        for (size_t j = 0; j < current.size(); ++j)
            if (!taken[j] && current[j] == wanted[i]) {
                keep[i] = int(j);
                taken[j] = true;
                break;
            }
    return keep;
}
