#pragma once
// A private X server (Xvfb, 1024x768 at 24 bits) on a display number it picks itself.

#include <string>
#include <sys/types.h>

class TXvfbServer {
public:
    TXvfbServer();
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    bool IsRunning() const { return !FDisplay.empty(); }
    // ":N", or empty when the server could not be started.
    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};
