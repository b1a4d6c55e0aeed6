#pragma once
// An X display that goes away at a chosen moment, the same way every run: a display number of
// its own whose socket passes the connections through to a real server, the n-th connection
// treated as the plan says. A connection can be passed on whole, closed before the server
// answers (the server seems gone when the client connects), or closed right after the
// server's greeting (the server goes away under a client that has just connected).
// Later connections than the plan names are passed on.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

enum class TConnectionFate {
    PassOn,        // forwarded both ways until either side closes
    Refuse,        // closed at once: the client's handshake finds no server
    CutAfterSetup, // the server's greeting reaches the client, then the connection closes
};

class TVanishingDisplay {
public:
    // server: the real display (":N") the passed-on connections go to.
    TVanishingDisplay(const std::string& server, std::vector<TConnectionFate> plan);
    ~TVanishingDisplay();
    TVanishingDisplay(const TVanishingDisplay&) = delete;
    TVanishingDisplay& operator=(const TVanishingDisplay&) = delete;

    // False when no display number could be taken.
    bool Valid() const { return !FDisplay.empty(); }
    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return FDisplay; }
    // How many connections came so far.
    int Connections() const { return FConnections.load(); }

private:
    void Serve();

    std::string FServerPath;
    std::vector<TConnectionFate> FPlan;
    std::string FDisplay;
    std::string FSocketPath;
    std::string FLockPath;
    int FListen = -1;
    int FStop[2] = {-1, -1};
    std::atomic<int> FConnections{0};
    std::thread FThread;
};
