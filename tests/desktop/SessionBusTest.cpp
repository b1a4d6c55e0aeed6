// No session bus of the program's own: started where DBUS_SESSION_BUS_ADDRESS names no bus
// (a bare X session, Xvfb, a daemon started early), no mode may leave libdbus's autolaunch
// behind, i.e. a dbus-launch with its X window and a dbus-daemon running after the program
// ended. Both carry the program's display in their environment, which is how they are found.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Running (not yet reaped) dbus-launch and dbus-daemon processes started for display.
std::set<pid_t> BusProcessesOf(const std::string& display) {
    std::set<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = ReadText(entry.path() / "comm");
        if (command != "dbus-launch\n" && command != "dbus-daemon\n") continue;
        // The state follows the parenthesised name in stat; Z is a process already gone.
        const std::string stat = ReadText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.substr(close + 2, 1) == "Z") continue;
        const std::string environment = ReadText(entry.path() / "environ");
        const std::string wanted = "DISPLAY=" + display;
        for (size_t at = 0; at < environment.size();) {
            const size_t end = environment.find('\0', at);
            if (environment.compare(at, end - at, wanted) == 0)
                found.insert(pid_t(std::stol(name)));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return found;
}

enum class TUp { SceneOnScreen, SceneInWindow, EndsByItself, WindowOfItsOwn };

struct TModeCase {
    const char* Name;
    std::vector<std::string> Arguments; // "WINDOW" stands for the daemon's window
    std::vector<std::string> Environment;
    TUp Up;
};

void PrintTo(const TModeCase& c, std::ostream* out) { *out << c.Name; }

class NoSessionBusTest : public testing::TestWithParam<TModeCase> {};

TEST_P(NoSessionBusTest, NoBusProcessOrWindowIsLeftBehind) {
    const TModeCase& mode = GetParam();
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;

    const unsigned long window = x.CreateWindow(400, 300, 0x00FF00);
    const std::vector<unsigned long> topLevel = x.TopLevelWindows();
    std::vector<std::string> arguments = {Program};
    for (const std::string& argument : mode.Arguments)
        arguments.push_back(argument == "WINDOW" ? std::to_string(window) : argument);
    std::vector<std::string> extra = mode.Environment;
    for (std::string& entry : extra)
        if (entry.ends_with("=WINDOW")) entry.replace(entry.size() - 6, 6, Hex(window));
    // No bus named; the runtime folder (the test's home) holds no user bus either.
    std::vector<std::string> environment = SaverEnvironment(server.Display(), home.Path(), extra);
    // A case may name the variable itself (set, but empty).
    std::erase_if(environment, [&](const std::string& entry) {
        return entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") &&
               std::find(extra.begin(), extra.end(), entry) == extra.end();
    });
    const std::set<pid_t> before = BusProcessesOf(server.Display());

    TSaverProcess program(arguments, environment, home.Path() + "/program.log");
    ASSERT_TRUE(program.Started());
    std::string mismatch;
    switch (mode.Up) {
    case TUp::SceneOnScreen:
        ASSERT_TRUE(WaitForScene([&] { return x.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << program.Output();
        break;
    case TUp::SceneInWindow:
        ASSERT_TRUE(
            WaitForScene([&] { return x.Capture(window); }, 400, 300, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << program.Output();
        break;
    case TUp::EndsByItself: break;
    case TUp::WindowOfItsOwn:
        ASSERT_TRUE(
            WaitUntil([&] { return x.TopLevelWindows().size() > topLevel.size(); }, kDrawDeadline))
            << program.Output();
        // The toolkit asks for the bus while it sets up; give it the time to.
        std::this_thread::sleep_for(1s);
        break;
    }
    const TSaverProcess::TEnd end = mode.Up == TUp::EndsByItself ? program.WaitForEnd(kDrawDeadline)
                                                                 : program.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended) << program.Output();
    EXPECT_EQ(end.ExitCode, 0) << program.Output();

    const std::set<pid_t> after = BusProcessesOf(server.Display());
    std::vector<pid_t> started;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(started));
    EXPECT_TRUE(started.empty()) << started.size() << " dbus-launch/dbus-daemon left running";
    EXPECT_EQ(x.TopLevelWindows(), topLevel) << "a window was left behind";
    for (const pid_t pid : started) kill(pid, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoSessionBusTest,
    testing::Values(
        TModeCase{"standalone", {"/s"}, {}, TUp::SceneOnScreen},
        // Set but empty names no bus either: libdbus would autolaunch for it.
        TModeCase{
            "standalone_empty_address", {"/s"}, {"DBUS_SESSION_BUS_ADDRESS="}, TUp::SceneOnScreen},
        TModeCase{"setup_empty_address",
                  {"/c"},
                  {"DBUS_SESSION_BUS_ADDRESS=", "XDG_CURRENT_DESKTOP=MATE", "QT_ACCESSIBILITY=1"},
                  TUp::WindowOfItsOwn},
        TModeCase{"daemon_window", {"-root"}, {"XSCREENSAVER_WINDOW=WINDOW"}, TUp::SceneInWindow},
        TModeCase{"preview", {"/p", "WINDOW"}, {}, TUp::EndsByItself},
        // On a MATE desktop Qt asks the bus for its theme and accessibility.
        TModeCase{"setup",
                  {"/c"},
                  {"XDG_CURRENT_DESKTOP=MATE", "QT_ACCESSIBILITY=1"},
                  TUp::WindowOfItsOwn},
        TModeCase{"change_password", {"/a", "0"}, {}, TUp::WindowOfItsOwn}),
    [](const testing::TestParamInfo<TModeCase>& row) { return std::string(row.param.Name); });

// A session bus that takes the connection and never says a word (a hung dbus-daemon, a
// stale address whose socket another program now holds): libdbus would wait 25 s for it, more
// than once, inside SDL's and Qt's start. The program comes up as without a bus, and SIGTERM
// ends it in order while it starts.
class TSilentBus {
public:
    explicit TSilentBus(const std::string& path) {
        FSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        FListening =
            FSocket >= 0 &&
            bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(FSocket, 64) == 0;
        // Takes every connection and keeps it open, saying nothing.
        if (FListening)
            FThread = std::thread([this] {
                for (;;) {
                    const int client = accept(FSocket, nullptr, nullptr);
                    if (client < 0) return;
                    FClients.push_back(client);
                }
            });
    }
    ~TSilentBus() {
        if (FSocket >= 0) shutdown(FSocket, SHUT_RDWR);
        if (FThread.joinable()) FThread.join();
        for (const int client : FClients) close(client);
        if (FSocket >= 0) close(FSocket);
    }
    TSilentBus(const TSilentBus&) = delete;
    TSilentBus& operator=(const TSilentBus&) = delete;
    bool Listening() const { return FListening; }

private:
    int FSocket = -1;
    bool FListening = false;
    std::thread FThread;
    std::vector<int> FClients;
};

class SilentSessionBusTest : public testing::TestWithParam<TModeCase> {};

TEST_P(SilentSessionBusTest, TheProgramStartsAndEndsAsWithoutABus) {
    const TModeCase& mode = GetParam();
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    TSilentBus bus(home.Path() + "/silent-bus");
    ASSERT_TRUE(bus.Listening());
    std::vector<std::string> extra = mode.Environment;
    extra.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.Path() + "/silent-bus");
    const std::vector<std::string> arguments = {Program, mode.Arguments.at(0)};
    const std::vector<std::string> environment =
        SaverEnvironment(server.Display(), home.Path(), extra);

    {
        TSaverProcess program(arguments, environment, home.Path() + "/program.log");
        ASSERT_TRUE(program.Started());
        std::string mismatch;
        if (mode.Up == TUp::SceneOnScreen)
            EXPECT_TRUE(
                WaitForScene([&] { return x.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
                << mismatch << "\n"
                << program.Output();
        else
            EXPECT_TRUE(WaitUntil([&] { return !x.TopLevelWindows().empty(); }, kDrawDeadline))
                << program.Output();
        const TSaverProcess::TEnd end = program.Terminate(kEndDeadline);
        ASSERT_TRUE(end.Ended) << program.Output();
        EXPECT_FALSE(end.Signalled);
        EXPECT_EQ(end.ExitCode, 0) << program.Output();
    }
    // Asked to end while it starts: at once, in order.
    TSaverProcess program(arguments, environment, home.Path() + "/early.log");
    ASSERT_TRUE(program.Started());
    std::this_thread::sleep_for(300ms);
    const TSaverProcess::TEnd end = program.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "SIGTERM did not end it while it started\n" << program.Output();
    EXPECT_FALSE(end.Signalled);
    EXPECT_EQ(end.ExitCode, 0) << program.Output();
    EXPECT_LT(end.Took, kOrderlyEnd) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SilentSessionBusTest,
    testing::Values(TModeCase{"standalone", {"/s"}, {}, TUp::SceneOnScreen},
                    TModeCase{"setup",
                              {"/c"},
                              {"XDG_CURRENT_DESKTOP=MATE", "QT_ACCESSIBILITY=1"},
                              TUp::WindowOfItsOwn}),
    [](const testing::TestParamInfo<TModeCase>& row) { return std::string(row.param.Name); });

} // namespace
