#pragma once
// Keeps the D-Bus libraries from starting a session bus for this process. Asked for the
// session bus with none named in DBUS_SESSION_BUS_ADDRESS and no user bus socket, libdbus
// (which SDL's input-method set-up reaches) and GDBus "autolaunch" one: dbus-launch maps an
// X window of its own and leaves itself and a dbus-daemon running after the program ends.
// A bus that exists is still used.

#include <chrono>
#include <string>

// An address both libraries refuse at once for its unknown transport, starting nothing.
inline constexpr const char* NoSessionBusAddress = "disabled:";

// What DBUS_SESSION_BUS_ADDRESS must be set to, given its value (null when unset) and
// whether the user bus socket exists; empty when it stays as it is.
std::string SessionBusAddressToSet(const char* address, bool userBusExists);

// Whether runtimeDir/bus is a socket of this user: the bus that libdbus and GDBus use
// without an address. False for a null or empty runtimeDir.
bool UserBusExists(const char* runtimeDir);

// How long a bus may take to answer the first line of its handshake; a real one takes
// milliseconds. One that says nothing in this time is not used.
inline constexpr std::chrono::milliseconds SessionBusAnswerWait{500};

// The address libdbus would use: the one named, else the user bus socket's; empty for none.
std::string SessionBusInUse(const char* address, const char* runtimeDir);

// Sets DBUS_SESSION_BUS_ADDRESS for this process (and what it starts) where nothing names a
// bus, or where the bus named takes the connection and never answers. Called first in main,
// before any library asks for a bus.
void KeepSessionBusFromStarting();
