/*
 * Settles DBUS_SESSION_BUS_ADDRESS before a D-Bus library reads it. The environment is checked
 * first, and a bus is probed only when that check leaves the address alone, so a start with no bus
 * costs no wait.
 */
#include "win32/SessionBus.h"

#include "win32/SessionBusProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::string SessionBusAddressToSet(const char* address, bool userBusExists) {
    if ((address && *address) || userBusExists) return {};
    return NoSessionBusAddress;
}

bool UserBusExists(const char* runtimeDir) {
    if (!runtimeDir || !*runtimeDir) return false;
    // libdbus takes the socket only when it is this user's.
    struct stat status {};
    const std::string path = std::string(runtimeDir) + "/bus";
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == getuid();
}

// The named address wins over the socket; a runtimeDir of /run/user/1000 gives
// unix:path=/run/user/1000/bus.
std::string SessionBusInUse(const char* address, const char* runtimeDir) {
    if (address && *address) return address;
    if (UserBusExists(runtimeDir)) return std::string("unix:path=") + runtimeDir + "/bus";
    return {};
}

void KeepSessionBusFromStarting() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::string address = SessionBusAddressToSet(named, UserBusExists(runtimeDir));
    // A bus that takes the connection and never answers would hold the start for minutes.
    if (address.empty() && ProbeSessionBus(SessionBusInUse(named, runtimeDir),
                                           SessionBusAnswerWait) == TBusProbe::Silent)
        address = NoSessionBusAddress;
    // Overwriting matters for a silent bus, whose address may already be in the variable.
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
