// When the program keeps the D-Bus libraries from starting a session bus: only where none
// is named and the user bus socket is missing; a bus that exists is left to be used.

#include "win32/SessionBus.h"
#include "tests/win32/support/TempDir.h"
#include "win32/SessionBusProbe.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TAddressCase {
    const char* Name;
    const char* Address; // null: unset
    bool UserBus;
    const char* Expected; // "" leaves the variable alone
};

class SessionBusAddressTest : public testing::TestWithParam<TAddressCase> {};

TEST_P(SessionBusAddressTest, SetOnlyWhereNoBusIsFound) {
    EXPECT_EQ(SessionBusAddressToSet(GetParam().Address, GetParam().UserBus), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBusAddressTest,
    testing::Values(TAddressCase{"unset", nullptr, false, "disabled:"},
                    // libdbus takes an empty address for none and autolaunches.
                    TAddressCase{"empty", "", false, "disabled:"},
                    TAddressCase{"named", "unix:path=/run/user/1000/bus", false, ""},
                    TAddressCase{"named_and_user_bus", "unix:abstract=/tmp/dbus-x", true, ""},
                    TAddressCase{"user_bus_only", nullptr, true, ""},
                    TAddressCase{"already_disabled", "disabled:", false, ""}),
    [](const testing::TestParamInfo<TAddressCase>& row) { return std::string(row.param.Name); });

// A listening Unix socket at path, closed with the object.
class TListeningSocket {
public:
    explicit TListeningSocket(const std::string& path) {
        FSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        FBound = FSocket >= 0 &&
                 bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(FSocket, 1) == 0;
    }
    ~TListeningSocket() {
        if (FSocket >= 0) close(FSocket);
    }
    TListeningSocket(const TListeningSocket&) = delete;
    TListeningSocket& operator=(const TListeningSocket&) = delete;
    bool Bound() const { return FBound; }
    int Fd() const { return FSocket; }

private:
    int FSocket = -1;
    bool FBound = false;
};

TEST(UserBusTest, OnlyAUserSocketNamedBusInTheRuntimeFolderCounts) {
    TTempDir runtime;
    EXPECT_FALSE(UserBusExists(nullptr));
    EXPECT_FALSE(UserBusExists(""));
    EXPECT_FALSE(UserBusExists(runtime.Path().c_str())) << "no bus in the folder";

    // A plain file of that name is no bus.
    std::ofstream(runtime.File("bus")) << "not a socket";
    EXPECT_FALSE(UserBusExists(runtime.Path().c_str()));
    unlink(runtime.File("bus").c_str());

    TListeningSocket bus(runtime.File("bus"));
    ASSERT_TRUE(bus.Bound());
    EXPECT_TRUE(UserBusExists(runtime.Path().c_str()));
    // Another user's socket is one libdbus would not take either.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(runtime.File("bus").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(UserBusExists(runtime.Path().c_str()));
    }
}

struct TSocketsCase {
    const char* Name;
    const char* Address;
    std::vector<std::string> Expected;
};

class UnixBusSocketsTest : public testing::TestWithParam<TSocketsCase> {};

TEST_P(UnixBusSocketsTest, EveryEntryMustBeAUnixSocket) {
    EXPECT_EQ(UnixBusSockets(GetParam().Address), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnixBusSocketsTest,
    testing::Values(TSocketsCase{"path", "unix:path=/run/user/1000/bus", {"/run/user/1000/bus"}},
                    TSocketsCase{"abstract_with_guid",
                                 "unix:abstract=/tmp/dbus-x,guid=0123",
                                 {std::string(1, '\0') + "/tmp/dbus-x"}},
                    TSocketsCase{"key_after_guid", "unix:guid=01,path=/tmp/b", {"/tmp/b"}},
                    TSocketsCase{"escaped", "unix:path=/tmp/a%20b", {"/tmp/a b"}},
                    TSocketsCase{"list_in_order", "unix:path=/a;unix:path=/b;", {"/a", "/b"}},
                    // libdbus's other transports are left to it.
                    TSocketsCase{"tcp", "tcp:host=localhost,port=1", {}},
                    TSocketsCase{"tcp_after_unix", "unix:path=/a;tcp:host=h,port=1", {}},
                    TSocketsCase{"disabled", "disabled:", {}}, TSocketsCase{"empty", "", {}},
                    TSocketsCase{"unix_without_socket", "unix:tmpdir=/tmp", {}}),
    [](const testing::TestParamInfo<TSocketsCase>& row) { return std::string(row.param.Name); });

// A bus that takes the connection and never answers is told from one that answers the
// handshake and from one that is not there; a second address is tried after a dead first.
TEST(SessionBusProbeTest, TellsASilentBusFromOneThatAnswers) {
    using namespace std::chrono_literals;
    TTempDir folder;
    TListeningSocket silent(folder.File("silent")); // never accepts: the backlog takes it
    TListeningSocket answering(folder.File("answering"));
    ASSERT_TRUE(silent.Bound());
    ASSERT_TRUE(answering.Bound());
    std::thread server([&] {
        const int client = accept(answering.Fd(), nullptr, nullptr);
        if (client < 0) return;
        char line[128];
        if (recv(client, line, sizeof(line), 0) > 0)
            (void)send(client, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
        close(client);
    });
    const std::string missing = "unix:path=" + folder.File("none");
    EXPECT_EQ(ProbeSessionBus("unix:path=" + folder.File("silent"), 200ms), TBusProbe::Silent);
    EXPECT_EQ(ProbeSessionBus(missing + ";unix:path=" + folder.File("answering"), 5s),
              TBusProbe::Answers);
    EXPECT_EQ(ProbeSessionBus(missing, 200ms), TBusProbe::Unreachable);
    EXPECT_EQ(ProbeSessionBus("tcp:host=localhost,port=9", 200ms), TBusProbe::NotProbed);
    server.join();
}

TEST(SessionBusProbeTest, TheBusInUseIsTheNamedOneElseTheUserSocket) {
    TTempDir runtime;
    EXPECT_EQ(SessionBusInUse("unix:path=/x", runtime.Path().c_str()), "unix:path=/x");
    EXPECT_EQ(SessionBusInUse("", runtime.Path().c_str()), "");
    TListeningSocket bus(runtime.File("bus"));
    ASSERT_TRUE(bus.Bound());
    EXPECT_EQ(SessionBusInUse(nullptr, runtime.Path().c_str()), "unix:path=" + runtime.File("bus"));
    EXPECT_EQ(SessionBusInUse("", runtime.Path().c_str()), "unix:path=" + runtime.File("bus"));
}

} // namespace
