// The saver started with a WAYLAND_DISPLAY that leads nowhere: a socket whose server accepts
// and never answers, or answers garbage, or no socket at all. It must neither wait for ever
// nor stop listening to SIGTERM, must say in its one line what went wrong with Wayland, and,
// where it falls back to an X server (a private Xvfb), must still be the one saver there.

#include "tests/desktop/SaverProcess.h"
#include "tests/reliability/XClient.h"
#include "tests/win32/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr auto OrderlyEnd = 3000ms;
#else
constexpr auto OrderlyEnd = 1000ms;
#endif
// The start gives up on a compositor that does not answer within 5 s.
constexpr auto GiveUpDeadline = 15000ms;

enum class TServerKind { None, Silent, Garbage };

// A socket in folder named name whose server accepts connections and then either says
// nothing or sends bytes that are no Wayland message; None makes no socket at all.
class TBrokenCompositor {
public:
    TBrokenCompositor(const fs::path& folder, const std::string& name, TServerKind kind) {
        if (kind == TServerKind::None) return;
        FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder / name).string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FListener, 8) != 0)
            return;
        FServer = std::thread([this, kind] {
            while (!FStop) {
                pollfd ready{FListener, POLLIN, 0};
                if (poll(&ready, 1, 50) <= 0) continue;
                const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                if (kind == TServerKind::Garbage) {
                    const unsigned char noise[64] = {0xff, 0xff, 0xff, 0xff, 0x07, 0x00, 0x00};
                    (void)!write(client, noise, sizeof noise);
                }
                FClients.push_back(client); // held open, never answered
            }
        });
    }
    ~TBrokenCompositor() {
        FStop = true;
        if (FServer.joinable()) FServer.join();
        for (int client : FClients) close(client);
        if (FListener >= 0) close(FListener);
    }
    TBrokenCompositor(const TBrokenCompositor&) = delete;
    TBrokenCompositor& operator=(const TBrokenCompositor&) = delete;

private:
    int FListener = -1;
    std::atomic<bool> FStop{false};
    std::vector<int> FClients;
    std::thread FServer;
};

struct TCase {
    const char* Name;
    TServerKind Kind;
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

const TCase Servers[] = {{"NoSocket", TServerKind::None},
                         {"SilentServer", TServerKind::Silent},
                         {"GarbageServer", TServerKind::Garbage}};

std::string CaseName(const ::testing::TestParamInfo<TCase>& row) { return row.param.Name; }

class WaylandStart : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ostrelle-wayland-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FHome = pattern;
        FCompositor = std::make_unique<TBrokenCompositor>(FHome, "wayland-broken", GetParam().Kind);
    }
    void TearDown() override {
        FCompositor.reset();
        std::error_code ignored;
        if (!FHome.empty()) fs::remove_all(FHome, ignored);
    }

    // The saver with WAYLAND_DISPLAY naming the broken compositor, and DISPLAY as given.
    std::unique_ptr<TSaverProcess> Start(const std::string& display, const std::string& log,
                                         bool wayland = true) {
        std::vector<std::string> extra = {"XDG_CONFIG_HOME=" + (FHome / "config").string(),
                                          std::string("LSAN_OPTIONS=suppressions=") +
                                              RELIABILITY_LSAN_SUPPRESSIONS};
        if (wayland) extra.push_back("WAYLAND_DISPLAY=wayland-broken");
        return std::make_unique<TSaverProcess>(std::vector<std::string>{OSTRELLE_EXECUTABLE, "/s"},
                                               SaverEnvironment(display, FHome.string(), extra),
                                               (FHome / (log + ".log")).string());
    }

    static void ExpectEndedWithZero(const TSaverProcess::TEnd& end, TSaverProcess& process) {
        EXPECT_TRUE(end.Ended) << "still running; output:\n" << process.Output();
        EXPECT_FALSE(end.Signalled) << "ended by a signal; output:\n" << process.Output();
        EXPECT_EQ(end.ExitCode, 0) << process.Output();
    }

    fs::path FHome;
    std::unique_ptr<TBrokenCompositor> FCompositor;
};

TEST_P(WaylandStart, WithoutXSigtermEndsItAtOnceAndAloneItGivesUpNamingWayland) {
    // SIGTERM while it waits for the compositor: 0, within a second.
    auto waiting = Start("", "waiting");
    ASSERT_TRUE(waiting->Started());
    std::this_thread::sleep_for(1500ms);
    const auto end = waiting->Terminate(GiveUpDeadline);
    ExpectEndedWithZero(end, *waiting);
    EXPECT_LT(end.Took, OrderlyEnd);

    // Left alone: it gives up with one line that names the Wayland failure, and 0.
    auto alone = Start("", "alone");
    ExpectEndedWithZero(alone->WaitForEnd(GiveUpDeadline), *alone);
    const std::string output = alone->Output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find("Wayland compositor"), std::string::npos) << output;
    EXPECT_NE(output.find("wayland-broken"), std::string::npos) << output;
}

TEST_P(WaylandStart, FallenBackToXItIsTheOneSaverOfThatDisplay) {
    TXvfbServer server;
    if (!server.Start("800x600x24")) GTEST_SKIP() << "no Xvfb";
    TXClient client(server.DisplayName());
    ASSERT_TRUE(client.Valid());
    auto first = Start(server.DisplayName(), "first");
    const bool up = WaitUntil(
        [&] {
            if (!first->Running()) return true;
            for (const auto& [window, name] : client.TopLevelWindows())
                if (name == "Ostrelle" && client.Viewable(window)) return true;
            return false;
        },
        GiveUpDeadline);
    ASSERT_TRUE(up && first->Running()) << first->Output();
    // A second one, through the same stale Wayland name or on X11 alone, ends at once.
    for (const bool wayland : {true, false}) {
        SCOPED_TRACE(wayland ? "with WAYLAND_DISPLAY" : "on X11 alone");
        auto second = Start(server.DisplayName(), "second", wayland);
        ExpectEndedWithZero(second->WaitForEnd(GiveUpDeadline), *second);
    }
    EXPECT_TRUE(first->Running());
    ExpectEndedWithZero(first->Terminate(GiveUpDeadline), *first);
}

INSTANTIATE_TEST_SUITE_P(Table, WaylandStart, ::testing::ValuesIn(Servers), CaseName);

} // namespace
