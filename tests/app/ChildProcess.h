#pragma once
// Runs a program as a child process with its own environment and a deadline, so a test
// sees a hang as a failure instead of hanging itself.

#include <chrono>
#include <string>
#include <vector>

struct TChildResult {
    bool Finished = false; // false: still running at the deadline, and killed
    int ExitCode = -1;     // valid when Finished and it exited normally
    bool Signalled = false;
    std::string Output; // standard output and standard error together
};

// environment: NAME=value entries replacing the whole environment of the child.
TChildResult RunChild(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      std::chrono::milliseconds deadline);

// This process's environment without the named variables, plus the given NAME=value entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& remove,
                                         const std::vector<std::string>& add);
