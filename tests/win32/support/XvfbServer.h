#pragma once
// A private X server for tests that need a display: Xvfb on a display number it picks
// itself (-displayfd), so parallel test runs never collide. DISPLAY points at it while the
// object lives and is put back afterwards.

#include <string>
#include <sys/types.h>

class TXvfbServer {
public:
    TXvfbServer() = default;
    ~TXvfbServer() { Stop(); }
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    // Starts Xvfb with the given screens (each "WxHxD") and extra arguments; false when
    // Xvfb is missing or does not come up within a few seconds.
    bool Start(const std::string& screen = "1024x768x24", const std::string& extra = "");
    void Stop();
    const std::string& DisplayName() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
    std::string FOldDisplay;
    bool FHadDisplay = false;
};
