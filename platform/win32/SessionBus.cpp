/*
 * Looks for a session bus in the environment and the runtime folder, and names a refusing address
 * only when neither has one.
 */
#include "win32/SessionBus.h"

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

void KeepSessionBusFromStarting() {
    const std::string address = SessionBusAddressToSet(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"), UserBusExists(std::getenv("XDG_RUNTIME_DIR")));
    // The last argument allows overwriting: a variable that is set but empty counts as naming no
    // bus, and would otherwise stay empty.
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
