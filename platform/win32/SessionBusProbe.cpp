/*
 * Finds out within a fixed time whether a Unix-socket bus speaks. An address list is split into
 * socket names, and each is connected to and sent the opening of the D-Bus handshake until one
 * replies. The sockets share one deadline, which every wait turns into a fresh poll timeout.
 */
#include "win32/SessionBusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Values in an address escape bytes as %XX.
std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value: "%2F" becomes "/", while a trailing "%2" is
        // copied as it stands.
        if (value[i] == '%' && i + 2 < value.size()) {
            unsigned byte = 0;
            if (std::sscanf(value.c_str() + i + 1, "%2x", &byte) == 1) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// The socket of one "unix:key=value,..." entry, or empty.
std::string UnixSocketOf(const std::string& entry) {
    constexpr const char* kUnix = "unix:";
    if (entry.rfind(kUnix, 0) != 0) return {};
    const std::string keys = entry.substr(std::strlen(kUnix));
    for (size_t at = 0; at <= keys.size();) {
        size_t end = keys.find(',', at);
        if (end == std::string::npos) end = keys.size();
        const std::string pair = keys.substr(at, end - at);
        if (pair.rfind("path=", 0) == 0) return Unescape(pair.substr(5));
        // The leading NUL marks the abstract namespace and later decides how the address length is
        // counted.
        if (pair.rfind("abstract=", 0) == 0) return std::string(1, '\0') + Unescape(pair.substr(9));
        at = end + 1;
    }
    return {};
}

// Owns one descriptor, so every early return of a probe closes its socket; a copy would close it
// twice.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // Clamped at zero because poll takes a negative timeout as no limit.
    return left > 0 ? int(left) : 0;
}

// Waits for events on fd until the deadline; false when the time ran out.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
    // An interrupted poll starts again with only the time that is left, so signals can't stretch
    // the wait.
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true; // let the read or write below say what went wrong
    }
}

TBusProbe ProbeSocket(const std::string& socketName, TClock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.empty() || socketName.size() >= sizeof(address.sun_path))
        return TBusProbe::Unreachable;
    std::memcpy(address.sun_path, socketName.data(), socketName.size());
    // A path counts its closing NUL, an abstract name only its own bytes: "/a" adds 3 to the
    // offset, NUL plus "x" adds 2.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + socketName.size() +
                                       (socketName[0] == '\0' ? 0 : 1));
    const TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return TBusProbe::Unreachable;
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) return TBusProbe::Unreachable;
        // A full backlog: the connection waits for the server to take it.
        if (!WaitFor(fd.Get(), POLLOUT, deadline)) return TBusProbe::Silent;
        int error = 0;
        socklen_t size = sizeof(error);
        if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return TBusProbe::Unreachable;
    }
    // The handshake opens with a NUL and the authentication by the user's id, in hex digits
    // of its decimal form; any bus answers it with OK or REJECTED at once.
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    // Two hex digits and the terminator; user id 1000 is sent as 31303030.
    char hex[3];
    for (const char digit : std::to_string(getuid())) {
        std::snprintf(hex, sizeof(hex), "%02x", unsigned(static_cast<unsigned char>(digit)));
        request += hex;
    }
    request += "\r\n";
    // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which ends the
    // process by default.
    if (send(fd.Get(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return TBusProbe::Unreachable;
    if (!WaitFor(fd.Get(), POLLIN, deadline)) return TBusProbe::Silent;
    char reply[64];
    const ssize_t got = recv(fd.Get(), reply, sizeof(reply), 0);
    // Any byte counts as an answer, its content unread; zero means the peer closed the connection.
    return got > 0 ? TBusProbe::Answers : TBusProbe::Unreachable;
}

} // namespace

std::vector<std::string> UnixBusSockets(const std::string& address) {
    std::vector<std::string> sockets;
    for (size_t at = 0; at < address.size();) {
        size_t end = address.find(';', at);
        if (end == std::string::npos) end = address.size();
        const std::string entry = address.substr(at, end - at);
        // Moved on before the empty check, so "a;;b" skips its gap instead of looping on it.
        at = end + 1;
        if (entry.empty()) continue;
        const std::string socketName = UnixSocketOf(entry);
        // One entry of another kind discards the sockets already found, which ProbeSessionBus
        // reports as NotProbed.
        if (socketName.empty()) return {};
        sockets.push_back(socketName);
    }
    return sockets;
}

TBusProbe ProbeSessionBus(const std::string& address, std::chrono::milliseconds wait) {
    const std::vector<std::string> sockets = UnixBusSockets(address);
    if (sockets.empty()) return TBusProbe::NotProbed;
    // Set once for the whole list: with 500 ms, a first socket silent throughout leaves the next a
    // poll that returns at once.
    const TClock::time_point deadline = TClock::now() + wait;
    TBusProbe result = TBusProbe::Unreachable;
    for (const std::string& socketName : sockets) {
        const TBusProbe probe = ProbeSocket(socketName, deadline);
        if (probe == TBusProbe::Answers) return probe;
        // Silent outranks Unreachable whatever the order, since one silent socket is enough to
        // stall a client.
        if (probe == TBusProbe::Silent) result = probe;
    }
    return result;
}
