// The installed saver under MATE's screen saver (mate-screensaver), as a MATE user picks it:
// the daemon lists the entry the install puts in applications/screensavers and runs the
// saver, in a window of its own, from its hack folder /usr/libexec/xscreensaver, where the
// package links it; its settings dialog shows the saver in its preview. Nothing is
// installed system-wide: XDG_DATA_DIRS shows the daemon the private prefix's entry, and a
// private mount namespace lays a folder holding the rig's wrapper over the hack folder (so
// these tests need root). The daemon runs as "nobody" with a session bus of its own
// (dbus-run-session), its settings made with gsettings.

#include "tests/desktop/DaemonRig.h"
#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* HackFolder = "/usr/libexec/xscreensaver";

// Why these tests cannot run here; empty when they can.
std::string MissingPiece() {
    for (const char* program :
         {"mate-screensaver", "mate-screensaver-command", "mate-screensaver-preferences",
          "dbus-run-session", "gsettings", "unshare", "mount"})
        if (ProgramPath(program).empty())
            return std::string(program) + " is not installed (tools/install-deps.sh installs it)";
    if (geteuid() != 0) return "the hack folder is replaced in a mount namespace, which needs root";
    if (!fs::is_directory(HackFolder)) return std::string("there is no ") + HackFolder;
    if (std::system("unshare -m true 2>/dev/null") != 0) return "no private mount namespace here";
    return {};
}

// The rig, the hack folder that stands in for the system's, and the session the daemon's
// programs run in: gsettings picks Ostrelle, alone and without the lock, then the command.
class TMateRig {
public:
    explicit TMateRig(const std::string& display) {
        if (!FRig.Problem().empty()) return;
        const fs::path root = FRig.Root();
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
        fs::create_directories(root / "hacks");
        fs::permissions(root / "hacks", readable);
        fs::create_symlink(FRig.Wrapper(), root / "hacks" / "ostrelle");
        const fs::path runtime = fs::path(FRig.Home()) / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        FReady = FRig.HandOver(runtime.string());

        const std::string state = (root / "state").string();
        std::ofstream(Script()) << "echo $$ > \"" << state << "/session.pid\"\n"
                                << "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"" << state
                                << "/bus.new\" && mv \"" << state << "/bus.new\" \"" << state
                                << "/bus\"\n"
                                << "gsettings set org.mate.screensaver mode \"'single'\"\n"
                                << "gsettings set org.mate.screensaver themes "
                                   "\"['screensavers-ostrelle']\"\n"
                                << "gsettings set org.mate.screensaver lock-enabled false\n"
                                << "exec \"$@\"\n";
        fs::permissions(Script(), readable);
        FEnvironment = {"DISPLAY=" + display, "HOME=" + FRig.Home(),
                        "XDG_RUNTIME_DIR=" + runtime.string(),
                        "XDG_DATA_DIRS=" + FRig.Prefix() + "/" + OSTRELLE_INSTALL_DATADIR +
                            ":/usr/local/share:/usr/share",
                        "PATH=/usr/local/bin:/usr/bin:/bin",
                        // No accessibility bus, which would start a bus and registry of its own.
                        "NO_AT_BRIDGE=1"};
    }

    const TDaemonRig& Rig() const { return FRig; }
    std::string Problem() const {
        if (!FRig.Problem().empty()) return FRig.Problem();
        return FReady ? "" : "cannot hand the runtime folder to nobody";
    }

    // Runs command (mate-screensaver, its preferences) in the session, in the namespace.
    std::unique_ptr<TSaverProcess> Start(const std::vector<std::string>& command,
                                         const std::string& log) const {
        std::vector<std::string> inSession = {"dbus-run-session", "--", "/bin/sh", Script()};
        inSession.insert(inSession.end(), command.begin(), command.end());
        std::vector<std::string> words = {ProgramPath("unshare"),
                                          "-m",
                                          "--propagation",
                                          "private",
                                          "--",
                                          "/bin/sh",
                                          "-c",
                                          std::string("mount --bind \"$0\" ") + HackFolder +
                                              " && exec \"$@\"",
                                          FRig.Root() + "/hacks"};
        for (const std::string& word : FRig.As(FEnvironment, inSession)) words.push_back(word);
        return std::make_unique<TSaverProcess>(
            words, SaverEnvironment(EnvironmentValue("DISPLAY"), FRig.Home(), {}), log);
    }

    // The session's bus, once its script has written it.
    std::string BusAddress() const {
        const std::string text = ReadText(FRig.Root() + "/state/bus");
        return text.substr(0, text.find('\n'));
    }
    // The command that the session runs, once started (it may then be signalled).
    pid_t SessionCommand() const {
        const std::string text = ReadText(FRig.Root() + "/state/session.pid");
        return text.empty() ? 0 : pid_t(std::atol(text.c_str()));
    }
    // mate-screensaver-command with request, on the session's bus; true when it exits with 0.
    bool Command(const std::string& request) const {
        std::vector<std::string> environment = FEnvironment;
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + BusAddress());
        return FRig.Run(environment, {"mate-screensaver-command", request}, FRig.Log("command"));
    }

private:
    std::string Script() const { return FRig.Root() + "/session.sh"; }
    std::string EnvironmentValue(const std::string& name) const {
        for (const std::string& entry : FEnvironment)
            if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
        return {};
    }

    TDaemonRig FRig;
    bool FReady = false;
    std::vector<std::string> FEnvironment;
};

// The daemon's debug lines about the saver's runs (its jobs).
std::string JobLines(const std::string& output) {
    std::istringstream in(output);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("job") != std::string::npos || line.find("Job") != std::string::npos)
            lines += line + "\n";
    return lines;
}

std::string AllOf(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + " ";
    return all;
}

} // namespace

TEST(MateScreenSaverTest, ActivateAndDeactivateManyTimesShowTheSceneAndEndEveryRunInOrder) {
    if (const std::string missing = MissingPiece(); !missing.empty()) GTEST_SKIP() << missing;
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TMateRig mate(server.Display());
    ASSERT_EQ(mate.Problem(), "");
    const TDaemonRig& rig = mate.Rig();

    const auto daemon =
        mate.Start({"mate-screensaver", "--no-daemon", "--debug"}, rig.Log("daemon"));
    ASSERT_TRUE(daemon->Started());
    ASSERT_TRUE(WaitUntil([&] { return !mate.BusAddress().empty() && mate.Command("--query"); },
                          kDrawDeadline))
        << "the daemon did not come up\n"
        << daemon->Output();

    const int cycles = CycleCount();
    const auto screen = [&] { return x.Capture(0); };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        const pid_t before = rig.SaverPid();
        ASSERT_TRUE(mate.Command("--activate"));
        ASSERT_TRUE(WaitUntil([&] { return rig.SaverPid() != before; }, kDrawDeadline))
            << "the daemon started no saver\n"
            << daemon->Output();
        // What the screen shows may be left from the run before: the new saver is running
        // once it catches SIGTERM, and it draws when the sea moves.
        ASSERT_TRUE(WaitUntil([&] { return CatchesSigterm(rig.SaverPid()); }, kDrawDeadline))
            << "the saver did not start\n"
            << rig.SaverErrors();
        std::string mismatch;
        ASSERT_TRUE(WaitForScene(screen, 800, 600, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << rig.SaverErrors() << daemon->Output();
        const TImage sea = SeaBand(screen());
        EXPECT_TRUE(WaitUntil([&] { return SeaBand(screen()).Pixels != sea.Pixels; }, 5s))
            << "the sea stands still";

        ASSERT_TRUE(mate.Command("--deactivate"));
        ASSERT_TRUE(WaitUntil([&] { return int(rig.Statuses().size()) == cycle + 1; }, 10s))
            << "the saver did not end\n"
            << daemon->Output();
    }

    const std::vector<std::string> statuses = rig.Statuses();
    int orderly = 0;
    for (const std::string& status : statuses) orderly += status == "0";
    EXPECT_EQ(orderly, cycles) << "statuses: " << AllOf(statuses) << "\n"
                               << JobLines(daemon->Output());
    RecordProperty("Cycles", cycles);
    RecordProperty("OrderlyEnds", orderly);
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
    // At most the one line saying the daemon's window went away first, per run.
    EXPECT_LE(CountLines(rig.SaverErrors()), cycles) << rig.SaverErrors();

    // The daemon's end ends its session bus and everything in the namespace.
    EXPECT_TRUE(mate.Command("--exit"));
    EXPECT_TRUE(daemon->WaitForEnd(kDrawDeadline).Ended) << daemon->Output();
}

// The settings dialog with Ostrelle chosen runs the saver in its preview area. The picture
// (mate-screensaver-preferences.ppm) is the one in the documentation.
TEST(MateScreenSaverTest, PreferencesShowTheSceneInTheirPreview) {
    if (const std::string missing = MissingPiece(); !missing.empty()) GTEST_SKIP() << missing;
    TXServer server("Xvfb", {"-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TMateRig mate(server.Display());
    ASSERT_EQ(mate.Problem(), "");
    const TDaemonRig& rig = mate.Rig();

    const auto dialog = mate.Start({"mate-screensaver-preferences"}, rig.Log("preferences"));
    ASSERT_TRUE(dialog->Started());
    ASSERT_TRUE(
        WaitUntil([&] { return rig.SaverPid() != 0 && !rig.SaverWindow().empty(); }, kDrawDeadline))
        << "the preview started no saver\n"
        << dialog->Output();
    // The dialog lays itself out after the preview started (and may start it again in
    // another window): the scene in the last window, at the size it has.
    std::string mismatch;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const TImage image = x.Capture(std::strtoul(rig.SaverWindow().c_str(), nullptr, 0));
            if (image.Width == 0) {
                mismatch = "the preview's window " + rig.SaverWindow() + " is not there";
                return false;
            }
            return WaitForScene([&] { return image; }, image.Width, image.Height, 0ms, mismatch);
        },
        kDrawDeadline))
        << mismatch << "\n"
        << rig.SaverErrors() << dialog->Output();
    WritePpm(x.Capture(0), "mate-screensaver-preferences.ppm");

    // Closing the dialog takes its preview window, and with it the saver, away.
    const pid_t saver = rig.SaverPid();
    ASSERT_GT(mate.SessionCommand(), 0);
    kill(mate.SessionCommand(), SIGTERM);
    EXPECT_TRUE(dialog->WaitForEnd(kDrawDeadline).Ended) << dialog->Output();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(saver); }, kEndDeadline)) << "a saver was left";
    ASSERT_TRUE(WaitUntil([&] { return !rig.Statuses().empty(); }, kEndDeadline));
    EXPECT_EQ(rig.Statuses(), std::vector<std::string>{"0"}) << rig.SaverErrors();
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
}
