/*
 * Stands in as a local X display that relays bytes between its clients and a real server, and
 * drops chosen connections on the way. The constructor claims a free display number, listens on
 * its socket and then starts a thread; if any step fails, FDisplay stays empty and no thread runs.
 * That thread sits in Serve, which takes each connection's fate from FPlan in the order of
 * arrival. The destructor stops it through the FStop pipe before it closes and unlinks what the
 * constructor made.
 */
#include "tests/reliability/VanishingDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A single write may take only part of the data, so this goes on from where it stopped; false can
// mean that some bytes already went out.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The caller owns the returned descriptor; on -1 nothing is left open.
int ConnectTo(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One client's connection and where it goes.
struct TLink {
    int Client = -1;
    int Server = -1;
    TConnectionFate Fate = TConnectionFate::PassOn;
    std::string Greeting; // the server's first bytes, while a cut waits for the whole greeting
    bool BigEndian = false;
    bool Closed = false;

    ~TLink() {
        if (Client >= 0) close(Client);
        if (Server >= 0) close(Server);
    }

    // What is still to come of the server's greeting: 8 bytes, then 4 times the length its
    // bytes 6 and 7 give.
    size_t GreetingLeft() const {
        // Until the 8 bytes are in, only they are asked for, so the result rises again once the
        // length is known. With byte 6 = 2 and byte 7 = 1, little-endian, words is 258 and total
        // 1040, which leaves 1032.
        if (Greeting.size() < 8) return 8 - Greeting.size();
        // Where char is signed, a byte above 127 would turn into a huge size_t without the cast.
        const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(Greeting[i])); };
        const size_t words = BigEndian ? byte(6) << 8 | byte(7) : byte(7) << 8 | byte(6);
        const size_t total = 8 + 4 * words;
        return Greeting.size() < total ? total - Greeting.size() : 0;
    }
};

} // namespace

TVanishingDisplay::TVanishingDisplay(const std::string& server, std::vector<TConnectionFate> plan)
    : FPlan(std::move(plan)) {
    const size_t colon = server.find(':');
    if (colon == std::string::npos) return;
    // ":12.0" gives "12". Without a dot the count is far too large and substr stops at the end of
    // the string.
    const std::string number = server.substr(colon + 1, server.find('.', colon) - colon - 1);
    FServerPath = "/tmp/.X11-unix/X" + number;
    if (pipe2(FStop, O_CLOEXEC) != 0) return;
    // A number no server holds: its lock file is ours (a server starting meanwhile skips it).
    for (int n = 700; n < 1000 && FDisplay.empty(); ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        // O_EXCL makes the check and the claim one step, so two processes cannot both take number
        // n.
        const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) continue;
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
        WriteAll(fd, pid, size_t(length));
        close(fd);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        unlink(path.c_str()); // a socket left by a server that died without tidying up
        FListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (FListen >= 0 &&
            bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(FListen, 16) == 0) {
            // Set only once the socket listens, so a client given this name can connect before the
            // thread first accepts. It also ends the loop.
            FDisplay = ":" + std::to_string(n);
            FSocketPath = path;
            FLockPath = lock;
        } else {
            if (FListen >= 0) close(FListen);
            FListen = -1;
            unlink(lock.c_str());
        }
    }
    if (FDisplay.empty()) return;
    FThread = std::thread([this] { Serve(); });
}

TVanishingDisplay::~TVanishingDisplay() {
    // The byte wakes a poll that has no timeout. The join comes before the closes because the
    // thread still uses these descriptors.
    if (FThread.joinable()) {
        const char stop = 1;
        WriteAll(FStop[1], &stop, 1);
        FThread.join();
    }
    for (int fd : {FListen, FStop[0], FStop[1]})
        if (fd >= 0) close(fd);
    if (!FSocketPath.empty()) unlink(FSocketPath.c_str());
    if (!FLockPath.empty()) unlink(FLockPath.c_str());
}

void TVanishingDisplay::Serve() {
    std::vector<std::unique_ptr<TLink>> links;
    char buffer[65536];
    for (;;) {
        // Rebuilt each turn: link i has its client at 2 + 2i and its server at 3 + 2i, so link 3
        // uses 8 and 9.
        std::vector<pollfd> waits = {{FStop[0], POLLIN, 0}, {FListen, POLLIN, 0}};
        for (const auto& link : links) {
            waits.push_back({link->Client, POLLIN, 0});
            waits.push_back({link->Server, POLLIN, 0});
        }
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[0].revents) return;
        // A link accepted below has no entry in waits until the next turn.
        const size_t polled = links.size();
        if (waits[1].revents & POLLIN) {
            const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Refused connections use up a place in the plan too; those past its end are
                // passed on.
                const size_t index = size_t(FConnections.fetch_add(1));
                auto link = std::make_unique<TLink>();
                link->Client = client;
                link->Fate = index < FPlan.size() ? FPlan[index] : TConnectionFate::PassOn;
                if (link->Fate != TConnectionFate::Refuse) link->Server = ConnectTo(FServerPath);
                if (link->Server >= 0) links.push_back(std::move(link));
                // A refused connection (or one the server would not take) closes here.
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            TLink& link = *links[i];
            const short fromClient = waits[2 + 2 * i].revents;
            const short fromServer = waits[3 + 2 * i].revents;
            // Hangups and errors show here unasked; the read then fails or returns 0, which closes
            // both sides.
            if (fromClient) {
                const ssize_t n = read(link.Client, buffer, sizeof buffer);
                if (n <= 0 || !WriteAll(link.Server, buffer, size_t(n))) {
                    link.Closed = true;
                } else if (link.Greeting.empty() && buffer[0] == 'B') {
                    link.BigEndian = true;
                }
            }
            if (fromServer && !link.Closed) {
                size_t want = sizeof buffer;
                // Reading no further than the greeting's end keeps later server bytes from
                // reaching the client before the cut.
                if (link.Fate == TConnectionFate::CutAfterSetup)
                    want = std::min(want, link.GreetingLeft());
                const ssize_t n = read(link.Server, buffer, want);
                if (n <= 0 || !WriteAll(link.Client, buffer, size_t(n))) {
                    link.Closed = true;
                } else if (link.Fate == TConnectionFate::CutAfterSetup) {
                    link.Greeting.append(buffer, size_t(n));
                    if (link.GreetingLeft() == 0) link.Closed = true;
                }
            }
        }
        // Left until after the loop, since removing a link earlier would shift the others away
        // from their entries in waits.
        std::erase_if(links, [](const std::unique_ptr<TLink>& link) { return link->Closed; });
    }
}
