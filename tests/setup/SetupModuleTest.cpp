// The module the program loads in Setup mode: it exports its entry point and nothing else,
// holds no resources of its own, ends normally where there is no display, and on a real X
// server shows the dialog, which loads the settings on its own and ends the run with 0 when
// Cancel is clicked.

#include "tests/setup/TestStore.h"
#include "tests/win32/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The names nm lists with these options (mangled), one per symbol.
std::vector<std::string> DefinedSymbols(const std::string& path, const std::string& options) {
    std::vector<std::string> symbols;
    const std::string command = "nm " + options + " --defined-only '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return symbols;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) {
            symbols.push_back(name);
        }
    }
    ::pclose(pipe);
    return symbols;
}

// Our environment without the named variables.
std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> names) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool dropped = false;
        for (const char* name : names) {
            dropped = dropped || variable.rfind(std::string(name) + "=", 0) == 0;
        }
        if (!dropped) {
            result.push_back(variable);
        }
    }
    return result;
}

pid_t Spawn(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv, envp;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// The exit status once the process ends, nullopt (after killing it) when it has not ended
// within the limit. The limit is generous: it only stops a hung run from hanging the suite.
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(SetupModuleTest, ExportsOnlyItsEntryPoint) {
    const std::vector<std::string> symbols = DefinedSymbols(OSTRELLE_SETUP_MODULE, "-D");
    ASSERT_FALSE(symbols.empty()) << "nm found nothing";
    for (const std::string& symbol : symbols) {
        EXPECT_EQ(symbol, "OstrelleRunSetup");
    }
}

// The program hands its resources to the entry; a lookup of the module's own would drag a
// second copy of every embedded picture and sound into it.
TEST(SetupModuleTest, CarriesNoResourcesOfItsOwn) {
    const std::vector<std::string> symbols = DefinedSymbols(OSTRELLE_SETUP_MODULE, "");
    if (symbols.empty()) {
        GTEST_SKIP() << "the module has no symbol table (stripped)";
    }
    for (const std::string& symbol : symbols) {
        EXPECT_EQ(symbol.find("FindResourceData"), std::string::npos) << symbol;
    }
}

TEST(SetupModuleTest, WithoutADisplayEndsWithZero) {
    const pid_t host = Spawn({SETUP_MODULE_HOST, "/c"},
                             EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
    ASSERT_GT(host, 0);
    EXPECT_EQ(WaitForExit(host), 0);
}

TEST(SetupModuleTest, ShowsTheDialogOnXAndCancelEndsWithZero) {
    if (::system("command -v xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    TXvfbServer xvfb;
    if (!xvfb.Start()) {
        GTEST_SKIP() << "no Xvfb display";
    }
    TTempConfigHome configHome;
    const pid_t host = Spawn({SETUP_MODULE_HOST, "/c"},
                             EnvironmentWithout({"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
    ASSERT_GT(host, 0);

    // The dialog takes the focus by itself (there is no window manager) and stores the
    // defaults on its first run.
    const bool activated = WaitFor([] { return StoredValue("PlaySound").has_value(); });
    if (!activated) {
        WaitForExit(host, std::chrono::seconds(0));
        FAIL() << "the dialog never loaded the settings";
    }
    const std::string stored = StoredFileText();

    // Cancel sits at 88, 267 with 75 x 25 pixels; the title must be exactly "Setup".
    const pid_t click = Spawn({"xdotool", "search", "--name", "^Setup$", "mousemove", "--window",
                               "%1", "125", "279", "click", "1"},
                              EnvironmentWithout({}));
    ASSERT_GT(click, 0);
    EXPECT_EQ(WaitForExit(click), 0);

    EXPECT_EQ(WaitForExit(host), 0);
    EXPECT_EQ(StoredFileText(), stored) << "Cancel writes nothing";
}

} // namespace
