#pragma once
// The built program running as a screen-saver daemon runs it: a child process with an
// environment of the test's making, its output kept in a file, ended by SIGTERM.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class TSaverProcess {
public:
    TSaverProcess(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& logPath);
    // Killed outright if still running.
    ~TSaverProcess();
    TSaverProcess(const TSaverProcess&) = delete;
    TSaverProcess& operator=(const TSaverProcess&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }
    // False once the process has ended (then ExitCode and Signalled say how).
    bool Running();

    struct TEnd {
        bool Ended = false; // within the deadline
        int ExitCode = -1;
        bool Signalled = false;
        std::chrono::milliseconds Took{0};
    };
    // Sends SIGTERM and waits for the end, at most deadline.
    TEnd Terminate(std::chrono::milliseconds deadline);
    // Waits for an end that something else causes, at most deadline.
    TEnd WaitForEnd(std::chrono::milliseconds deadline);

    // What the program printed.
    std::string Output() const;

private:
    pid_t FPid = -1;
    bool FEnded = false;
    int FStatus = 0;
    std::string FLogPath;
};

// This process's environment without the variables that steer the program (display, saver
// window, settings and runtime folders, SDL drivers), plus display, home (also the runtime
// folder, where the sound lock lives), the dummy sound driver and extra NAME=value entries,
// which take the place of any of these of the same name.
std::vector<std::string> SaverEnvironment(const std::string& display, const std::string& home,
                                          const std::vector<std::string>& extra);

// Polls condition every 50 ms until it holds or deadline passes; returns its last answer.
template <typename TCondition>
bool WaitUntil(TCondition condition, std::chrono::milliseconds deadline);

#include <thread>

template <typename TCondition>
bool WaitUntil(TCondition condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
