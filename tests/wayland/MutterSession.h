#pragma once
// A headless Mutter (GNOME's compositor without its shell: virtual monitors, no GPU, no
// Xwayland) of its own for a test, on a private session bus (dbus-run-session), with a private
// home and runtime folder and a PipeWire (with WirePlumber) of its own. Keys and pointer moves
// come through Mutter's RemoteDesktop interface, on a bus connection the session keeps, as
// GNOME's remote desktop sends them; pictures through its ScreenCast, as a PipeWire stream
// read by GStreamer's pipewiresrc.

#include "tests/desktop/DesktopSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct DBusConnection;

class TMutterSession {
public:
    // modes: one virtual monitor of each "WIDTHxHEIGHT", named Meta-0, Meta-1...
    explicit TMutterSession(const std::vector<std::string>& modes = {"1280x720"});
    ~TMutterSession();
    TMutterSession(const TMutterSession&) = delete;
    TMutterSession& operator=(const TMutterSession&) = delete;

    // Why there is no session (mutter or dbus-run-session missing: the test skips); empty
    // when it runs.
    const std::string& Problem() const { return FProblem; }

    // A program in the session (its bus, its Wayland socket, no X display), its output in the
    // log named name.
    std::unique_ptr<TSaverProcess> Start(const std::vector<std::string>& arguments,
                                         const std::string& name) const;
    std::string Log(const std::string& name) const { return FDir.Path() + "/" + name + ".log"; }

    // A key pressed and let go (an evdev key code: 30 is A); a pointer move by dx, dy.
    bool PressKey(unsigned keycode);
    bool MovePointer(double dx, double dy);

    // Why there are no pictures (PipeWire, WirePlumber or GStreamer's pipewiresrc missing);
    // empty when Capture works.
    const std::string& CastProblem() const { return FCastProblem; }

    // Sets the scale of the only monitor, Meta-0, whose mode is "WIDTHxHEIGHT" (through
    // DisplayConfig, with gdbus); true when Mutter took it.
    bool SetScale(const std::string& mode, double scale) const;

    // The monitor's picture (connector "Meta-0"...) at its real pixels; empty when the cast
    // failed. The first call for a monitor starts its cast.
    TImage Capture(const std::string& connector);

private:
    bool CallRemoteDesktop(const char* method, int firstType, ...);
    // The PipeWire node of the monitor's cast, started on first use; 0 when none came.
    unsigned CastNode(const std::string& connector);
    void EndHelper(const std::string& name);
    TTempDir FDir;
    std::string FRuntime;
    std::string FHome;
    std::string FBusAddress;
    std::string FProblem;
    std::string FCastProblem;
    std::unique_ptr<TSaverProcess> FMutter;
    DBusConnection* FBus = nullptr;
    std::string FRemoteSession; // the RemoteDesktop session's object path
    std::vector<std::pair<std::string, unsigned>> FCastNodes; // connector, PipeWire node
};
