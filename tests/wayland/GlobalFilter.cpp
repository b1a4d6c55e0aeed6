// wayland_global_filter [--wl-output-version N] PROGRAM [ARG]...: runs PROGRAM the way a locker
// runs the program that draws its moving background (swaylock-plugin): as a client of a compositor
// it reaches only through an already connected socket (WAYLAND_SOCKET), offered no globals but
// wl_compositor, wl_shm, zwlr_layer_shell_v1, wl_output, wp_viewporter and
// zxdg_output_manager_v1. Every message goes through to the compositor WAYLAND_DISPLAY names
// as it is; only the registry's announcements of other globals (the seat, xdg-shell...) are
// left out. Prints "hidden NAME" or "offered NAME" per global announced, ends with PROGRAM's
// exit status, after a first line "pid N" with its own. SIGTERM and SIGINT go on to PROGRAM;
// SIGUSR1 closes PROGRAM's connection, as a locker does when it unlocks.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

volatile sig_atomic_t Child = 0;
volatile sig_atomic_t CloseAsked = 0;

void PassOn(int signal) {
    if (Child > 0) kill(Child, signal);
}
void AskClose(int) { CloseAsked = 1; }

bool Offered(std::string_view name) {
    for (std::string_view allowed : {"wl_compositor", "wl_shm", "zwlr_layer_shell_v1", "wl_output",
                                     "wp_viewporter", "zxdg_output_manager_v1"})
        if (name == allowed) return true;
    return false;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// One direction of the connection: bytes and the file descriptors that came with them.
struct TStream {
    int From = -1;
    int To = -1;
    std::vector<uint8_t> Bytes;
    std::vector<int> Fds;

    // Reads what is there; false at the end of the stream.
    bool Read() {
        uint8_t buffer[4096];
        char control[CMSG_SPACE(sizeof(int) * 28)];
        iovec io{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(From, &message, MSG_CMSG_CLOEXEC);
        if (got <= 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < count; ++i) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    Fds.push_back(fd);
                }
            }
        Bytes.insert(Bytes.end(), buffer, buffer + got);
        return true;
    }

    // Sends bytes with every descriptor received so far: a descriptor may come before the
    // message that uses it, never after.
    bool Send(const std::vector<uint8_t>& bytes) {
        size_t sent = 0;
        while (sent < bytes.size() || !Fds.empty()) {
            iovec io{const_cast<uint8_t*>(bytes.data()) + sent, bytes.size() - sent};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            std::vector<char> control;
            const size_t count = std::min<size_t>(Fds.size(), 28);
            if (count > 0) {
                control.resize(CMSG_SPACE(sizeof(int) * count));
                message.msg_control = control.data();
                message.msg_controllen = control.size();
                cmsghdr* c = CMSG_FIRSTHDR(&message);
                if (!c) return false;
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(sizeof(int) * count);
                std::memcpy(CMSG_DATA(c), Fds.data(), sizeof(int) * count);
            }
            const ssize_t put = sendmsg(To, &message, MSG_NOSIGNAL);
            if (put < 0) return false;
            for (size_t i = 0; i < count; ++i) close(Fds[i]);
            Fds.erase(Fds.begin(), Fds.begin() + long(count));
            sent += size_t(put);
            if (bytes.empty()) break;
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    uint32_t outputVersion = UINT32_MAX;
    if (argc > 2 && std::string_view(argv[1]) == "--wl-output-version") {
        outputVersion = uint32_t(std::atoi(argv[2]));
        first = 3;
    }
    if (argc <= first) {
        std::fputs("usage: wayland_global_filter [--wl-output-version N] PROGRAM [ARG]...\n",
                   stderr);
        return 2;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !display) return 2;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime, display);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 2;
    }
    std::printf("pid %d\n", int(getpid()));
    std::fflush(stdout);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 2;

    signal(SIGTERM, PassOn);
    signal(SIGINT, PassOn);
    signal(SIGUSR1, AskClose);
    signal(SIGPIPE, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = dup(pair[1]); // without close-on-exec
        const std::string value = std::to_string(fd);
        setenv("WAYLAND_SOCKET", value.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        execvp(argv[first], argv + first);
        _exit(127);
    }
    Child = child;
    close(pair[1]);

    TStream up{pair[0], server, {}, {}};   // the program's requests
    TStream down{server, pair[0], {}, {}}; // the compositor's events
    std::set<uint32_t> registries;
    bool open = true;
    while (open && !CloseAsked) {
        pollfd fds[2] = {{up.From, POLLIN, 0}, {down.From, POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue; // a signal
        for (int side = 0; side < 2 && open; ++side) {
            if (!fds[side].revents) continue;
            TStream& stream = side == 0 ? up : down;
            if (!stream.Read()) {
                open = false;
                break;
            }
            // Whole messages only: the header's second word holds the size in its high half.
            std::vector<uint8_t> out;
            size_t at = 0;
            while (stream.Bytes.size() - at >= 8) {
                const uint32_t object = Word(stream.Bytes, at);
                const uint32_t opcode = Word(stream.Bytes, at + 4) & 0xffff;
                const uint32_t size = Word(stream.Bytes, at + 4) >> 16;
                if (size < 8 || stream.Bytes.size() - at < size) break;
                bool keep = true;
                if (side == 0 && object == 1 && opcode == 1) // wl_display.get_registry
                    registries.insert(Word(stream.Bytes, at + 8));
                if (side == 1 && registries.count(object) && opcode == 0) { // global
                    const uint32_t length = Word(stream.Bytes, at + 12);
                    const std::string name(
                        reinterpret_cast<const char*>(stream.Bytes.data() + at + 16),
                        length > 0 ? length - 1 : 0);
                    keep = Offered(name);
                    // The version is the message's last word.
                    if (name == "wl_output" && Word(stream.Bytes, at + size - 4) > outputVersion)
                        std::memcpy(stream.Bytes.data() + at + size - 4, &outputVersion, 4);
                    std::printf("%s %s\n", keep ? "offered" : "hidden", name.c_str());
                    std::fflush(stdout);
                }
                if (keep)
                    out.insert(out.end(), stream.Bytes.begin() + long(at),
                               stream.Bytes.begin() + long(at + size));
                at += size;
            }
            stream.Bytes.erase(stream.Bytes.begin(), stream.Bytes.begin() + long(at));
            if ((!out.empty() || !stream.Fds.empty()) && !stream.Send(out)) open = false;
        }
    }
    close(pair[0]);
    close(server);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
