// When the program keeps the D-Bus libraries from starting a session bus: only where none
// is named and the user bus socket is missing; a bus that exists is left to be used.

#include "win32/SessionBus.h"
#include "tests/win32/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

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

} // namespace
