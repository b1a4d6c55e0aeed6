// Which display server a saver draws on, and the one-saver lock of a Wayland session.

#include "vcl/app/DisplayServer.h"
#include "wayland/WaylandSaverClaim.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Covers two decisions and one lock. ChooseDisplayServer gets a table of inputs and must name the
// display server and say whether X11 may be tried in its place; WaylandSaverLockPath turns a
// runtime folder and a display name into an optional file path; TWaylandSaverClaim holds a lock on
// such a path while the object lives. The claim test works in a folder of its own under the
// temporary folder, so it needs no compositor.
struct TChoiceCase {
    const char* Name;
    bool DaemonWindow;
    const char* WaylandDisplay;
    const char* VideoDriver;
    TDisplayServer Server;
    bool MayFallBack;
};

} // namespace

TEST(DisplayServerChoice, FollowsTheDaemonTheSessionAndSdlsDriverVariable) {
    // The rows fix an order of precedence: a daemon's window first, then the driver variable, then
    // WAYLAND_DISPLAY. Fallback to X11 is allowed only where WAYLAND_DISPLAY alone led to Wayland;
    // a forced driver gets none.
    const TChoiceCase cases[] = {
        {"plain X11 session", false, nullptr, nullptr, TDisplayServer::X11, false},
        {"empty WAYLAND_DISPLAY", false, "", nullptr, TDisplayServer::X11, false},
        {"Wayland session", false, "wayland-1", nullptr, TDisplayServer::Wayland, true},
        {"a daemon's window is X11", true, "wayland-1", nullptr, TDisplayServer::X11, false},
        {"a daemon's window beats the variable", true, "wayland-1", "wayland", TDisplayServer::X11,
         false},
        {"x11 forced in a Wayland session", false, "wayland-1", "x11", TDisplayServer::X11, false},
        {"wayland forced", false, nullptr, "wayland", TDisplayServer::Wayland, false},
        {"the variable in capitals", false, nullptr, "WAYLAND", TDisplayServer::Wayland, false},
        {"another SDL driver keeps X11's rules", false, "wayland-1", "dummy", TDisplayServer::X11,
         false},
        {"a longer name is no match", false, nullptr, "waylandx", TDisplayServer::X11, false},
    };
    for (const TChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDisplayServerChoice choice =
            ChooseDisplayServer(c.DaemonWindow, c.WaylandDisplay, c.VideoDriver);
        EXPECT_EQ(choice.Server, c.Server);
        EXPECT_EQ(choice.MayFallBackToX11, c.MayFallBack);
    }
}

TEST(WaylandSaverLockPath, IsNamedAfterTheCompositorsSocketInTheRuntimeFolder) {
    EXPECT_EQ(WaylandSaverLockPath("/run/user/1000", "wayland-1"),
              "/run/user/1000/ostrelle-saver-wayland-1.lock");
    // A trailing slash on the folder must not produce a double slash.
    EXPECT_EQ(WaylandSaverLockPath("/run/user/1000/", "wayland-1"),
              "/run/user/1000/ostrelle-saver-wayland-1.lock");
    // An absolute socket path names the socket by its last part; none means wayland-0.
    EXPECT_EQ(WaylandSaverLockPath("/run/user/7", "/tmp/sockets/wl-9"),
              "/run/user/7/ostrelle-saver-wl-9.lock");
    EXPECT_EQ(WaylandSaverLockPath("/run/user/7", nullptr),
              "/run/user/7/ostrelle-saver-wayland-0.lock");
    // The last part here is "..", which must not end up in the file name, so the default name is
    // expected.
    EXPECT_EQ(WaylandSaverLockPath("/run/user/7", "../.."),
              "/run/user/7/ostrelle-saver-wayland-0.lock");
    // Without an absolute runtime folder there is no place for it.
    EXPECT_EQ(WaylandSaverLockPath(nullptr, "wayland-1"), std::nullopt);
    EXPECT_EQ(WaylandSaverLockPath("", "wayland-1"), std::nullopt);
    EXPECT_EQ(WaylandSaverLockPath("run/user", "wayland-1"), std::nullopt);
}

TEST(WaylandSaverClaim, TheFirstHoldsItASecondDoesNotAndItIsFreeAgainAfterwards) {
    const std::string folder = testing::TempDir() + "ostrelle-claim-test";
    // A lock file left by an aborted run could carry other permissions and spoil the mode check
    // below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ostrelle-saver-wayland-1.lock";
    {
        // Both claims live in this inner scope; its end releases the lock that the later claim
        // needs.
        TWaylandSaverClaim first(path);
        EXPECT_TRUE(first.Held());
        // flock belongs to the open file, so a second open in this process stands for a
        // second saver.
        TWaylandSaverClaim second(path);
        EXPECT_FALSE(second.Held());
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        // The mask drops the file type bits; 0600 lets only the owner read and write.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    TWaylandSaverClaim later(path);
    EXPECT_TRUE(later.Held());
    // No place for the file stops nobody.
    EXPECT_TRUE(TWaylandSaverClaim("").Held());
    EXPECT_TRUE(TWaylandSaverClaim(folder + "/missing/folder/lock").Held());
    std::filesystem::remove_all(folder);
}

// The claim names its holder for --stop: only while it is held, and never a saver that
// found the session taken (its open of the file must not touch the note).
TEST(WaylandSaverClaim, NamesItsHolderOnlyWhileItHoldsTheLock) {
    const std::string folder = testing::TempDir() + "/ostrelle-claim-holder-test";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ostrelle-saver-wayland-1.lock";
    {
        TWaylandSaverClaim first(path);
        ASSERT_TRUE(first.Held());
        EXPECT_EQ(TWaylandSaverClaim::HolderPid(path), getpid());
        TWaylandSaverClaim second(path);
        ASSERT_FALSE(second.Held());
        EXPECT_EQ(TWaylandSaverClaim::HolderPid(path), getpid());
    }
    // The note stays behind the released lock, and names nobody.
    EXPECT_FALSE(TWaylandSaverClaim::HolderPid(path).has_value());
    for (const char* note : {"", "x\n", "-1\n", "0\n", "99999999999999\n"}) {
        SCOPED_TRACE(note);
        TWaylandSaverClaim held(path);
        ASSERT_TRUE(held.Held());
        {
            std::ofstream file(path, std::ios::trunc);
            file << note;
        }
        EXPECT_FALSE(TWaylandSaverClaim::HolderPid(path).has_value());
    }
    EXPECT_FALSE(TWaylandSaverClaim::HolderPid("").has_value());
    EXPECT_FALSE(TWaylandSaverClaim::HolderPid(folder + "/missing.lock").has_value());
    std::filesystem::remove_all(folder);
}
