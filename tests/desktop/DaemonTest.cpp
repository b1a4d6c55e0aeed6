// The installed saver under the real daemons Debian ships: XScreenSaver, activated and
// deactivated again and again (with one pause by SIGSTOP while it runs), and xsecurelock,
// ended by SIGTERM. The daemons run the rig's wrapper (DaemonRig.h) in the saver's place.

#include "tests/desktop/DaemonRig.h"
#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(XScreenSaverTest, ActivateAndDeactivateManyTimesWithAPauseEndEveryRunInOrder) {
    for (const char* program : {"xscreensaver", "xscreensaver-command"})
        if (ProgramPath(program).empty())
            GTEST_SKIP() << program << " is not installed (tools/install-deps.sh installs it)";
    TDaemonRig rig;
    ASSERT_EQ(rig.Problem(), "");
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());

    // Written before the daemon starts, so that it finds the settings when it comes up. The mode
    // "one" with selection 0 picks the only program listed, which is the rig's wrapper, and
    // locking is off so that deactivating asks for no password.
    std::ofstream(rig.Home() + "/.xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
           "timeout: 0:30:00\nprograms: "
        << rig.Wrapper() << " --root\n";
    const std::vector<std::string> environment = {"DISPLAY=" + server.Display(),
                                                  "HOME=" + rig.Home()};
    TSaverProcess daemon(rig.As(environment, {"xscreensaver", "-no-splash", "-verbose"}),
                         SaverEnvironment(server.Display(), rig.Home(), {}), rig.Log("daemon"));
    ASSERT_TRUE(daemon.Started());
    const auto command = [&](const char* request) {
        return rig.Run(environment, {"xscreensaver-command", request}, rig.Log("command"));
    };
    // A started process does not yet answer requests. The harmless -time query is repeated until
    // it succeeds, which shows that the daemon is listening.
    ASSERT_TRUE(WaitUntil([&] { return command("-time"); }, kDrawDeadline))
        << "the daemon did not come up\n"
        << daemon.Output();

    const int cycles = CycleCount();
    const auto screen = [&] { return x.Capture(0); };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        // Taken before the activation, because the pid file keeps the previous run's number until
        // the wrapper overwrites it. A changed number is the sign that a new saver was started;
        // before the first run it is 0.
        const pid_t before = rig.SaverPid();
        ASSERT_TRUE(command("-activate"));
        std::string mismatch;
        ASSERT_TRUE(WaitUntil([&] { return rig.SaverPid() != before; }, kDrawDeadline))
            << "the daemon started no saver\n"
            << daemon.Output();
        ASSERT_TRUE(WaitForScene(screen, 800, 600, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << rig.SaverErrors() << daemon.Output();

        // True in exactly one cycle: with the default of 10 it is the sixth, and with a single
        // cycle it is that one.
        if (cycle == cycles / 2) {
            // The daemon's unlock dialog stops the saver; it is continued later.
            const pid_t saver = rig.SaverPid();
            ASSERT_EQ(kill(saver, SIGSTOP), 0);
            std::this_thread::sleep_for(3s);
            ASSERT_EQ(kill(saver, SIGCONT), 0);
            // The reference picture is taken after SIGCONT, so a difference from it can only come
            // from drawing done since the saver was continued.
            const TImage resumed = SeaBand(screen());
            EXPECT_TRUE(WaitUntil([&] { return SeaBand(screen()).Pixels != resumed.Pixels; }, 5s))
                << "the sea stands still after the pause";
            std::this_thread::sleep_for(500ms);
            EXPECT_TRUE(Alive(saver)) << "the pause ended the saver";
            // Each earlier cycle has left one status line. One more at this point would mean that
            // the paused run had ended before it was deactivated.
            EXPECT_EQ(int(rig.Statuses().size()), cycle);
        }

        ASSERT_TRUE(command("-deactivate"));
        // Waits for the status line, which the wrapper writes last, and not just for the process
        // to go. The next cycle therefore starts only after this run is fully recorded, and the
        // lines stay in step with the cycles.
        ASSERT_TRUE(WaitUntil([&] { return int(rig.Statuses().size()) == cycle + 1; }, 10s))
            << "the saver did not end\n"
            << daemon.Output();
    }

    const std::vector<std::string> statuses = rig.Statuses();
    // Counts the runs that ended with status 0. A saver killed by SIGTERM would show as 143 (128 +
    // 15) and be missing from the count, and the message then lists all statuses.
    int orderly = 0;
    for (const std::string& status : statuses) orderly += status == "0";
    EXPECT_EQ(orderly, cycles) << "statuses: " << [&] {
        std::string all;
        for (const std::string& status : statuses) all += status + " ";
        return all;
    }();
    RecordProperty("Cycles", cycles);
    RecordProperty("OrderlyEnds", orderly);
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
    // At most the one line saying the daemon's window went away first, per run.
    EXPECT_LE(CountLines(rig.SaverErrors()), cycles) << rig.SaverErrors();
    EXPECT_EQ(daemon.Output().find("crashed"), std::string::npos) << daemon.Output();

    // Only tidies up: the statuses were collected before, so the result of this request is not
    // checked.
    command("-exit");
    daemon.WaitForEnd(kEndDeadline);
}

TEST(XSecureLockTest, SigtermToTheLockerEndsTheSaverInOrder) {
    if (ProgramPath("xsecurelock").empty())
        GTEST_SKIP() << "xsecurelock is not installed (tools/install-deps.sh installs it)";
    TDaemonRig rig;
    ASSERT_EQ(rig.Problem(), "");
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());

    // Xvfb's compositing would hide the saver's window from a screenshot.
    TSaverProcess locker(
        rig.As({"DISPLAY=" + server.Display(), "HOME=" + rig.Home(),
                "XSECURELOCK_SAVER=" + rig.Wrapper(), "XSECURELOCK_NO_COMPOSITE=1"},
               {"xsecurelock"}),
        SaverEnvironment(server.Display(), rig.Home(), {}), rig.Log("locker"));
    ASSERT_TRUE(locker.Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return x.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
        << mismatch << "\n"
        << locker.Output() << rig.SaverErrors();
    // Noted while the saver is running, so that this very process can be followed after the locker
    // has been told to end.
    const pid_t saver = rig.SaverPid();
    ASSERT_TRUE(Alive(saver));

    // Only the locker is terminated here; the test sends the saver nothing itself. That the saver
    // ends as well is what the following checks establish.
    const TSaverProcess::TEnd end = locker.Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended) << locker.Output();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(saver); }, kEndDeadline)) << "a saver was left";
    // The wrapper writes the status after the saver has gone, so the line can appear a little
    // later than the process disappears and needs a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return !rig.Statuses().empty(); }, kEndDeadline));
    // Exactly one entry is expected: a second would mean that the locker had started the saver
    // again, and 143 that SIGTERM had killed it before it could end by itself.
    EXPECT_EQ(rig.Statuses(), std::vector<std::string>{"0"}) << rig.SaverErrors();
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
}
