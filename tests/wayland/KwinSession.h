#pragma once
// A headless KWin (its virtual back end) of its own for a test, with a private session bus and
// runtime folder, run as the test's own user. Pictures come from KWin's screenshot interface
// on that bus, keys from its fake input protocol. /usr/bin/kwin_wayland carries a file
// capability that a sandbox may refuse to exec: a plain copy of it runs instead.

#include "tests/desktop/DesktopSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TKwinSession {
public:
    // outputCount outputs of width x height logical pixels each, side by side, at scale.
    explicit TKwinSession(int width = 1024, int height = 768, int outputCount = 1, int scale = 1);
    ~TKwinSession();
    TKwinSession(const TKwinSession&) = delete;
    TKwinSession& operator=(const TKwinSession&) = delete;

    // Why there is no session (KWin missing: the test skips); empty when it runs.
    const std::string& Problem() const { return FProblem; }
    // The size of one output in real pixels.
    int PixelWidth() const { return FWidth * FScale; }
    int PixelHeight() const { return FHeight * FScale; }

    // The environment a client of the session gets (no DISPLAY), and the extra NAME=value
    // entries.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
    // A program (the saver by default) run in the session, its output in Log(name).
    std::unique_ptr<TSaverProcess> Start(const std::vector<std::string>& arguments,
                                         const std::string& name = "saver",
                                         const std::vector<std::string>& extra = {},
                                         const std::string& program = Program) const;
    std::string Log(const std::string& name) const { return FDir.Path() + "/" + name + ".log"; }

    // The output's picture at its real pixels (outputs counted from the left); empty when
    // the screenshot failed.
    TImage Capture(int output = 0) const;
    // Presses and releases the key of that Linux input code; false when it could not be sent.
    bool PressKey(uint32_t code) const;

private:
    TImage CaptureWorkspace() const;

    TTempDir FDir;
    std::string FRuntime;
    std::string FBus; // the session bus's address
    std::string FProblem;
    int FWidth, FHeight, FOutputs, FScale;
    std::unique_ptr<TSaverProcess> FBusDaemon;
    std::unique_ptr<TSaverProcess> FKwin;
};
