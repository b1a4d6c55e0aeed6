#pragma once
// Where the idle watcher learns that the user has gone idle and come back: the compositor's
// own idle notifications, or GNOME's idle monitor on the session bus. Each is a descriptor to
// wait on and the changes read from it.

#include <memory>
#include <string>
#include <vector>

enum class TIdleChange {
    Idle,   // no input for the time asked
    Active, // input again after Idle
};

class IIdleSource {
public:
    virtual ~IIdleSource() = default;
    // What it is, for the one line that says it went away.
    virtual const char* Name() const = 0;
    // The descriptor to wait on for input.
    virtual int Descriptor() const = 0;
    // Called before every wait: handles what was read already (appending its changes) and
    // sends what waits to go out. False once the source is gone.
    virtual bool Prepare(std::vector<TIdleChange>& changes) = 0;
    // Reads what has come (the descriptor is readable, or was) and appends the changes in
    // order. False once the source is gone (the compositor or the bus ended).
    virtual bool Read(std::vector<TIdleChange>& changes) = 0;
};

// The compositor's idle notifications (ext-idle-notify-v1, else org_kde_kwin_idle) on the
// Wayland display named by waylandDisplay (null: the default one), for idleSeconds. Null,
// with why saying so, when there is no compositor or it offers neither.
std::unique_ptr<IIdleSource> OpenWaylandIdleSource(const char* waylandDisplay, int idleSeconds,
                                                   std::string& why);

// GNOME's org.gnome.Mutter.IdleMonitor on the session bus, for idleSeconds. Null, with why,
// when there is no session bus or nobody there offers the monitor.
std::unique_ptr<IIdleSource> OpenMutterIdleSource(int idleSeconds, std::string& why);
