#pragma once
// A private X server (Xvfb, or Xvnc for several monitors) on a display number it picks
// itself, ended with the object.

#include <string>
#include <sys/types.h>
#include <vector>

class TXServer {
public:
    // Starts program ("Xvfb", "Xvnc") with arguments after its -displayfd option and waits
    // until it accepts connections.
    TXServer(const std::string& program, const std::vector<std::string>& arguments);
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    bool IsRunning() const { return !FDisplay.empty(); }
    // ":N", or empty when the server could not be started.
    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);
