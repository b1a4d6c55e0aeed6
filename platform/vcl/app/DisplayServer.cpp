/*
 * Decides between X11 and Wayland and builds the lock file's path purely from the strings passed
 * in, without reading the environment or touching the disk. Null and empty strings both count as
 * unset.
 */
#include "vcl/app/DisplayServer.h"

#include <string_view>

namespace {

bool Set(const char* value) { return value && *value; }

bool SameName(const char* value, std::string_view name) {
    if (!value) return false;
    const std::string_view text(value);
    if (text.size() != name.size()) return false;
    // Setting bit 0x20 lowers ASCII letters, 'W' (0x57) to 'w' (0x77), so name must be given in
    // lower case.
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != name[i]) return false;
    return true;
}

} // namespace

TDisplayServerChoice ChooseDisplayServer(bool daemonWindow, const char* waylandDisplay,
                                         const char* videoDriver) {
    if (daemonWindow) return {TDisplayServer::X11, false};
    if (SameName(videoDriver, "wayland")) return {TDisplayServer::Wayland, false};
    // Tested before waylandDisplay, so "x11" wins even inside a Wayland session.
    if (Set(videoDriver)) return {TDisplayServer::X11, false};
    if (Set(waylandDisplay)) return {TDisplayServer::Wayland, true};
    return {TDisplayServer::X11, false};
}

std::optional<std::string> WaylandSaverLockPath(const char* runtimeDir,
                                                const char* waylandDisplay) {
    if (!Set(runtimeDir) || runtimeDir[0] != '/') return std::nullopt;
    // WAYLAND_DISPLAY may be a path of its own; its last part names the socket.
    std::string display = Set(waylandDisplay) ? waylandDisplay : "wayland-0";
    if (const auto slash = display.find_last_of('/'); slash != std::string::npos)
        display.erase(0, slash + 1);
    // A value ending in a slash leaves nothing after the cut; "/tmp/wayland-1" leaves "wayland-1".
    if (display.empty() || display == "." || display == "..") display = "wayland-0";
    std::string path = runtimeDir;
    if (path.back() != '/') path += '/';
    return path + "ostrelle-saver-" + display + ".lock";
}
