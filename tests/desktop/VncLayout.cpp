/*
 * Plays the client's side of an RFB handshake over a unix socket in lock step, then sends one
 * layout request. The helpers move whole buffers and big-endian numbers. Apply runs each stage
 * only after the one before it succeeded, and the socket it opens stays in FSocket until the
 * destructor.
 */
#include "tests/desktop/VncLayout.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// A stream socket may deliver a message in pieces, so this loops until size bytes are in. The five
// seconds apply to each wait, not to the whole read. A closed connection (read gives 0) counts as
// failure.
bool ReadAll(int socket, uint8_t* data, size_t size) {
    while (size > 0) {
        pollfd wait{socket, POLLIN, 0};
        if (poll(&wait, 1, 5000) <= 0) return false;
        const ssize_t n = read(socket, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int socket, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(socket, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// High half first, as RFB wants: -308 is 0xFFFFFECC and goes out as FF FF FE CC.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TVncLayout::~TVncLayout() {
    // Also closes the socket of an Apply that failed half way, since FSocket is set before
    // anything can go wrong.
    if (FSocket >= 0) close(FSocket);
}

bool TVncLayout::Apply(const std::string& socketPath, const std::vector<TMonitor>& monitors,
                       std::string& error) {
    FSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, because size() + 1 bytes are copied
    // below.
    if (FSocket < 0 || socketPath.size() >= sizeof address.sun_path) {
        error = "no socket";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot connect to " + socketPath;
        return false;
    }

    // Version, then the security type "None" (1) and its result.
    uint8_t version[12];
    if (!ReadAll(FSocket, version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0) {
        error = "not an RFB server";
        return false;
    }
    // With 3.8 the server sends a security result even for type None; the read of result below
    // counts on that.
    if (!WriteAll(FSocket, {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'}))
        return false;
    // The count is one byte, so 255 entries hold any list. A count of 0 means the server refused.
    uint8_t count = 0;
    uint8_t types[255];
    if (!ReadAll(FSocket, &count, 1) || count == 0 || !ReadAll(FSocket, types, count) ||
        std::find(types, types + count, uint8_t(1)) == types + count) {
        error = "the server wants a password";
        return false;
    }
    uint8_t result[4];
    if (!WriteAll(FSocket, {1}) || !ReadAll(FSocket, result, 4) || Get32(result) != 0) {
        error = "security handshake failed";
        return false;
    }

    // Shared session; the server's init message ends with its name.
    uint8_t init[24];
    if (!WriteAll(FSocket, {1}) || !ReadAll(FSocket, init, sizeof init)) {
        error = "no server init";
        return false;
    }
    // The name's length is the last four bytes of the init message, after the size (4) and the
    // pixel format (16). The name has to be read off the stream even though nothing uses it.
    std::vector<uint8_t> name(Get32(init + 20));
    if (!name.empty() && !ReadAll(FSocket, name.data(), name.size())) return false;

    // SetEncodings: raw and the extended desktop size (-308), which a layout request needs.
    std::vector<uint8_t> message = {2, 0};
    Put16(message, 2);
    Put32(message, 0);
    Put32(message, uint32_t(-308));
    // SetDesktopSize (251): the whole desktop, then each monitor as a screen.
    uint16_t width = 0, height = 0;
    for (const TMonitor& m : monitors) {
        // The desktop reaches to the farthest right and bottom edges: monitors 800 wide at X 0 and
        // 800 give 1600.
        width = std::max<uint16_t>(width, uint16_t(m.X + m.Width));
        height = std::max<uint16_t>(height, uint16_t(m.Y + m.Height));
    }
    message.insert(message.end(), {251, 0});
    Put16(message, width);
    Put16(message, height);
    message.insert(message.end(), {uint8_t(monitors.size()), 0});
    uint32_t id = 1;
    for (const TMonitor& m : monitors) {
        Put32(message, id++);
        Put16(message, m.X);
        Put16(message, m.Y);
        Put16(message, m.Width);
        Put16(message, m.Height);
        Put32(message, 0);
    }
    // Both messages go out together. Success means they were written; the server's answer is not
    // read here.
    if (!WriteAll(FSocket, message)) {
        error = "cannot send the layout";
        return false;
    }
    return true;
}
