#pragma once
// Several monitors on one X screen, as a desktop with two displays has them: Xvnc makes one
// RandR output per monitor of the layout a VNC client asks for. This is that client, on
// Xvnc's unix socket, speaking just enough of the RFB protocol to ask (security "None").

#include <cstdint>
#include <string>
#include <vector>

struct TMonitor {
    uint16_t X, Y, Width, Height;
};

class TVncLayout {
public:
    TVncLayout() = default;
    ~TVncLayout();
    TVncLayout(const TVncLayout&) = delete;
    TVncLayout& operator=(const TVncLayout&) = delete;

    // Connects and asks for the monitors side by side; the connection stays open for the
    // object's lifetime. False, with error set, when the server refuses or cannot be reached.
    bool Apply(const std::string& socketPath, const std::vector<TMonitor>& monitors,
               std::string& error);

private:
    int FSocket = -1;
};
