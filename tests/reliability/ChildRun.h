#pragma once
// Runs a program as a child process in a process group of its own, with a whole new
// environment and a deadline: standard output and standard error come back apart, a child
// still running at the deadline is killed with its group (and reported as hung), and how it
// ended (exit code or signal) is told exactly.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct TChildRun {
    bool Started = false;
    bool Hung = false;   // still running at the deadline; killed
    bool Exited = false; // ended by exit(): ExitCode holds its code
    int ExitCode = -1;
    int Signal = 0; // the signal that ended it, when not Exited
    std::string Stdout;
    std::string Stderr;
    std::string Describe() const; // one line for failure messages
};

// Which of the child's outputs are pipes whose reader has already gone (as in `... | true`):
// what the child writes there fails, and nothing of it comes back.
struct TClosedOutputs {
    bool Stdout = false;
    bool Stderr = false;
};

// whileRunning, when given, is called about every 50 ms while the child runs (to answer a
// message box it shows, for instance).
TChildRun RunChildProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds deadline,
                          const std::function<void()>& whileRunning = {},
                          TClosedOutputs closed = {});

// This process's environment without the named variables, plus the NAME=value entries.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& remove,
                                            const std::vector<std::string>& add);
