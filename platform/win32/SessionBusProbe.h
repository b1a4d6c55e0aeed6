#pragma once
// Whether the session bus an address names answers at all. libdbus (reached through SDL's
// start and Qt's theme and accessibility look-ups) waits 25 s for a bus that takes the
// connection and then says nothing, twice over; the program needs nothing of such a bus and
// must not sit in its start for it.

#include <chrono>
#include <string>
#include <vector>

enum class TBusProbe {
    Answers,     // said something to the first line of the handshake
    Silent,      // took the connection and said nothing in the time allowed
    Unreachable, // no socket there, or it refused: libdbus fails at once too
    NotProbed    // a transport other than a Unix socket, left to libdbus
};

// The socket addresses of an address list ("unix:path=/run/user/1000/bus;unix:abstract=x"),
// in order: a path as it is, an abstract name with its leading NUL. Empty when any entry is
// not a Unix socket, or the list is empty.
std::vector<std::string> UnixBusSockets(const std::string& address);

// Connects to each socket in turn and opens the handshake; the first that answers wins.
TBusProbe ProbeSessionBus(const std::string& address, std::chrono::milliseconds wait);
