/*
 * Builds a session in a fixed order, each step leaning on the one before: folders, a copy of the
 * compositor, a bus daemon, then KWin on that bus. A step that fails leaves its reason in FProblem
 * and ends the constructor, so process pointers not yet reached stay null. Afterwards clients take
 * their surroundings from Environment, while pictures and keys each open a short-lived connection
 * of their own, D-Bus for the one and Wayland for the other. A screenshot's bytes travel through a
 * pipe, their size and layout through the D-Bus reply, and a TImage needs both.
 */
#include "tests/wayland/KwinSession.h"

#include <dbus/dbus.h>
#include <fake-input-client-protocol.h>
#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// KWin's --socket argument, the clients' WAYLAND_DISPLAY and the path PressKey connects to must
// agree, so all three take the name from here.
constexpr const char* Socket = "wayland-kwin";

// The pixel layouts KWin's screenshots come in (QImage's format numbers).
enum : uint32_t { RGB32 = 4, ARGB32 = 5, ARGB32Premultiplied = 6 };
// These store red in the first byte and blue in the third. The three above are 32-bit words with
// blue in the lowest byte, so on a little-endian machine blue comes first.
enum : uint32_t { RGBX8888 = 16, RGBA8888 = 17, RGBA8888Premultiplied = 18 };

// The reply's a{sv} entry of that key as an unsigned number, 0 where absent.
uint32_t UnsignedEntry(DBusMessage* reply, std::string_view key) {
    DBusMessageIter top, entries;
    if (!dbus_message_iter_init(reply, &top) ||
        dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
        return 0;
    for (dbus_message_iter_recurse(&top, &entries);
         dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        // Each dict entry holds a string key followed by a variant: entry steps from the key to
        // the value, and variant opens the value to reach the number inside.
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&entries, &entry);
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        // A matching key of another type is passed over, since its value would not fit a
        // dbus_uint32_t; the caller then gets 0, as for a missing key.
        if (name && key == name && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32) {
            dbus_uint32_t value = 0;
            dbus_message_iter_get_basic(&variant, &value);
            return value;
        }
    }
    return 0;
}

void AppendBooleanOption(DBusMessageIter& options, const char* key, bool value) {
    DBusMessageIter entry, variant;
    // libdbus reads a boolean through a pointer to dbus_bool_t, which is wider than bool, so the
    // address of value itself would not do.
    dbus_bool_t flag = value;
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&options, &entry);
}

// All a pipe's bytes until its writer closes it, waiting at most 10 s.
std::vector<unsigned char> ReadAll(int fd) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{fd, POLLIN, 0};
        // Waiting in steps of 500 ms brings the loop back to the clock, so a silent writer cannot
        // hold it much past the limit. A timeout or a poll error just goes round again.
        if (poll(&ready, 1, 500) <= 0) continue;
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // 0 means the last writer has closed its end, a negative result that the read failed.
        // Either way the caller gets what has come so far and checks whether it is enough.
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

} // namespace

TKwinSession::TKwinSession(int width, int height, int outputCount, int scale)
    : FWidth(width), FHeight(height), FOutputs(outputCount), FScale(scale) {
    const std::string installed = ProgramPath("kwin_wayland");
    const std::string busDaemon = ProgramPath("dbus-daemon");
    if (installed.empty() || busDaemon.empty()) {
        FProblem = "kwin_wayland or dbus-daemon is not installed (tools/install-deps.sh installs "
                   "them)";
        return;
    }
    const fs::path root = FDir.Path();
    FRuntime = (root / "run").string();
    fs::create_directories(FRuntime);
    // Owner only (0700), as the XDG rules ask of a runtime folder.
    fs::permissions(FRuntime, fs::perms::owner_all);
    fs::create_directories(root / "home");
    // A copy carries no file capability; KWin's own Qt plug-in wants the program's name.
    const fs::path kwin = root / "kwin_wayland";
    std::error_code failed;
    fs::copy_file(installed, kwin, failed);
    if (failed) {
        FProblem = "cannot copy kwin_wayland: " + failed.message();
        return;
    }
    FBus = "unix:path=" + (root / "bus").string();
    FBusDaemon = std::make_unique<TSaverProcess>(std::vector<std::string>{busDaemon, "--session",
                                                                          "--nofork", "--nopidfile",
                                                                          "--address=" + FBus},
                                                 Environment(), Log("dbus"));
    // The daemon makes the socket file itself, so its presence is the sign to go on to KWin, which
    // gets this bus's address in its environment.
    if (!WaitUntil([&] { return fs::exists(root / "bus"); }, 5s)) {
        FProblem = "the session bus did not start: " + ReadText(Log("dbus"));
        return;
    }
    FKwin = std::make_unique<TSaverProcess>(
        std::vector<std::string>{kwin.string(), "--virtual", "--no-lockscreen", "--socket", Socket,
                                 "--width", std::to_string(width), "--height",
                                 std::to_string(height), "--output-count",
                                 std::to_string(outputCount), "--scale", std::to_string(scale)},
        Environment(
            {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"}),
        Log("kwin"));
    // Up once its screenshots show the whole workspace.
    const bool up = WaitUntil(
        [&] {
            // A KWin that has already ended stops the wait at once instead of using up the 20 s;
            // the check after the wait tells this case from success.
            if (!FKwin->Running()) return true;
            const TImage all = CaptureWorkspace();
            // Two outputs of 1024 x 768 at scale 2 must come out as 4096 x 1536: 1024 * 2 * 2 wide
            // and 768 * 2 high. A failed capture is no match and keeps the wait going.
            return all.Width == PixelWidth() * outputCount && all.Height == PixelHeight();
        },
        20s);
    if (!up || !FKwin->Running()) FProblem = "KWin did not start: " + ReadText(Log("kwin"));
}

TKwinSession::~TKwinSession() {
    // KWin goes first, while the bus it uses still runs. Either pointer is null when the
    // constructor gave up early.
    if (FKwin) FKwin->Terminate(5s);
    if (FBusDaemon) FBusDaemon->Terminate(3s);
}

std::vector<std::string> TKwinSession::Environment(const std::vector<std::string>& extra) const {
    const std::string home = FDir.Path() + "/home";
    std::vector<std::string> environment = {"HOME=" + home,
                                            "XDG_CONFIG_HOME=" + home + "/.config",
                                            "XDG_RUNTIME_DIR=" + FRuntime,
                                            "WAYLAND_DISPLAY=" + std::string(Socket),
                                            "DBUS_SESSION_BUS_ADDRESS=" + FBus,
                                            "SDL_AUDIODRIVER=dummy",
                                            "PATH=/usr/local/bin:/usr/bin:/bin"};
    const std::string leaks = ReadableLeakOptions(FDir.Path());
    if (!leaks.empty()) environment.push_back("LSAN_OPTIONS=" + leaks + ":fast_unwind_on_malloc=0");
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

std::unique_ptr<TSaverProcess> TKwinSession::Start(const std::vector<std::string>& arguments,
                                                   const std::string& name,
                                                   const std::vector<std::string>& extra,
                                                   const std::string& program) const {
    // The program leads the command, so callers pass its arguments alone.
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<TSaverProcess>(command, Environment(extra), Log(name));
}

TImage TKwinSession::CaptureWorkspace() const {
    TImage image;
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this call alone and has to be closed before its last unref.
    // Registering says Hello to the bus, which must come before any other call on it.
    DBusConnection* bus = dbus_connection_open_private(FBus.c_str(), &error);
    if (!bus || !dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        return image;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return image;
    }
    DBusMessage* call =
        dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                     "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
    DBusMessageIter arguments, options;
    dbus_message_iter_init_append(call, &arguments);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    AppendBooleanOption(options, "native-resolution", true);
    AppendBooleanOption(options, "include-cursor", false);
    dbus_message_iter_close_container(&arguments, &options);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipeEnds[1]);
    // An error reply and a wait of more than 10 s both give null here, and the image stays empty.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 10000, &error);
    dbus_message_unref(call);
    close(pipeEnds[1]); // the message held its own copy; KWin now holds the only writer
    if (reply) {
        // The reading ends when KWin closes its end, which could not be noticed while this process
        // still held a writer too.
        const std::vector<unsigned char> bytes = ReadAll(pipeEnds[0]);
        const uint32_t width = UnsignedEntry(reply, "width");
        const uint32_t height = UnsignedEntry(reply, "height");
        const uint32_t stride = UnsignedEntry(reply, "stride");
        const uint32_t format = UnsignedEntry(reply, "format");
        const bool bgra = format == RGB32 || format == ARGB32 || format == ARGB32Premultiplied;
        const bool rgba =
            format == RGBX8888 || format == RGBA8888 || format == RGBA8888Premultiplied;
        // Rows may be padded, so the bytes are measured by stride: 1024 x 768 with a stride of
        // 4096 needs 3145728 of them. An entry missing from the reply reads as 0 and fails here as
        // well.
        if (width > 0 && height > 0 && stride >= width * 4 &&
            bytes.size() >= size_t(stride) * height && (bgra || rgba)) {
            image.Width = int(width);
            image.Height = int(height);
            image.Pixels.resize(size_t(width) * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const unsigned char* pixel = &bytes[size_t(y) * stride + size_t(x) * 4];
                    // Green is the second byte in both orders and alpha is dropped. The bytes 10
                    // 20 30 ff (hex) become 0x302010 when blue comes first and 0x102030 when red
                    // does.
                    const uint32_t red = bgra ? pixel[2] : pixel[0],
                                   blue = bgra ? pixel[0] : pixel[2];
                    image.Pixels[size_t(y) * width + x] =
                        red << 16 | uint32_t(pixel[1]) << 8 | blue;
                }
        }
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    close(pipeEnds[0]);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return image;
}

TImage TKwinSession::Capture(int output) const {
    const TImage all = CaptureWorkspace();
    if (all.Width != PixelWidth() * FOutputs || all.Height != PixelHeight()) return {};
    // Outputs lie side by side from the left: at 1024 logical pixels and scale 2, output 1 starts
    // at x = 2048.
    return all.Crop(output * PixelWidth(), 0, PixelWidth(), PixelHeight());
}

bool TKwinSession::PressKey(uint32_t code) const {
    // Given an absolute path, libwayland uses it as it is, so the test's own XDG_RUNTIME_DIR plays
    // no part.
    wl_display* display = wl_display_connect((FRuntime + "/" + Socket).c_str());
    if (!display) return false;
    org_kde_kwin_fake_input* input = nullptr;
    const wl_registry_listener listener{
        [](void* data, wl_registry* registry, uint32_t name, const char* interface,
           uint32_t version) {
            auto** found = static_cast<org_kde_kwin_fake_input**>(data);
            // Only the first match is bound. Version 4 is the one that brought keyboard_key, and
            // binding a higher version than the compositor offers is a protocol error, hence the
            // check.
            if (!*found && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
                version >= 4)
                *found = static_cast<org_kde_kwin_fake_input*>(
                    wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &input);
    // The registry's announcements arrive during this round trip, so input is set by its end if
    // KWin offers the interface.
    bool sent = wl_display_roundtrip(display) >= 0 && input;
    if (sent) {
        org_kde_kwin_fake_input_authenticate(input, "ostrelle tests", "a key for the saver");
        org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        // Requests are only queued until now. The round trip sends them and waits until KWin has
        // handled them, so disconnecting cannot lose the key; a protocol error shows as a negative
        // result.
        sent = wl_display_roundtrip(display) >= 0;
        org_kde_kwin_fake_input_destroy(input);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return sent;
}
