#pragma once
// A headless Mutter (GNOME's compositor without its shell: a virtual monitor, no GPU, no
// Xwayland) of its own for a test, on a private session bus (dbus-run-session), with a private
// home and runtime folder. Keys and pointer moves come through Mutter's RemoteDesktop
// interface, on a bus connection the session keeps, as GNOME's remote desktop sends them.

#include "tests/desktop/DesktopSupport.h"

#include <memory>
#include <string>
#include <vector>

struct DBusConnection;

class TMutterSession {
public:
    // mode: the virtual monitor's "WIDTHxHEIGHT".
    explicit TMutterSession(const std::string& mode = "1280x720");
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

private:
    bool CallRemoteDesktop(const char* method, int firstType, ...);
    TTempDir FDir;
    std::string FRuntime;
    std::string FHome;
    std::string FBusAddress;
    std::string FProblem;
    std::unique_ptr<TSaverProcess> FMutter;
    DBusConnection* FBus = nullptr;
    std::string FRemoteSession; // the RemoteDesktop session's object path
};
