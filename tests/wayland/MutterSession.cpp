/*
 * Runs Mutter from a generated shell script inside dbus-run-session and drives it over one D-Bus
 * connection kept for the whole session. The script hands back the bus address and the helpers'
 * pids in small files. Once the constructor has started a RemoteDesktop session, keys and pointer
 * moves go to it through CallRemoteDesktop. Pictures take another way: CastNode has Mutter stream
 * a monitor into PipeWire and remembers the node, and Capture lets GStreamer save one frame of it,
 * forgetting the node when that run fails.
 */
#include "tests/wayland/MutterSession.h"

#include <dbus/dbus.h>

#include <signal.h>

#include <cstdarg>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* RemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* RemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";

// A method call's reply, or null; the message is consumed.
DBusMessage* Call(DBusConnection* bus, DBusMessage* call) {
    // The error's text is dropped: an error reply and a wait of more than 5 s both come back as
    // null. Because the message is unreferenced here, callers can pass a fresh one straight in and
    // must not touch it afterwards.
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    return reply;
}

bool HasName(DBusConnection* bus, const char* name) {
    DBusError error;
    dbus_error_init(&error);
    // A failed query counts as no owner, which suits the start-up wait: it just asks again.
    const bool has = dbus_bus_name_has_owner(bus, name, &error);
    dbus_error_free(&error);
    return has;
}

} // namespace

TMutterSession::TMutterSession(const std::vector<std::string>& modes) {
    if (ProgramPath("mutter").empty() || ProgramPath("dbus-run-session").empty()) {
        FProblem = "mutter or dbus-run-session is not installed (tools/install-deps.sh)";
        return;
    }
    const fs::path root = FDir.Path();
    FRuntime = (root / "run").string();
    FHome = (root / "home").string();
    fs::create_directories(FRuntime);
    fs::create_directories(FHome);
    fs::permissions(FRuntime, fs::perms::owner_all);
    const std::string addressFile = (root / "bus-address").string();
    const std::string script = (root / "mutter.sh").string();
    // Each helper notes its pid, so that the session can end them all: dbus-run-session
    // ends only its bus, and only when mutter has ended.
    std::ofstream out(script);
    // The address is known only inside dbus-run-session, so the script's first act is to write it
    // where the constructor can read it.
    out << "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"" << addressFile << "\"\n";
    // Missing cast programs do not spoil the session: keys and pointer moves work without them, so
    // this goes into FCastProblem and not into FProblem.
    if (ProgramPath("pipewire").empty() || ProgramPath("wireplumber").empty() ||
        ProgramPath("gst-launch-1.0").empty())
        FCastProblem = "pipewire, wireplumber or gst-launch-1.0 is not installed";
    // WirePlumber gives up at once when PipeWire's socket is not there yet (on a busy machine
    // it often is not), and without it no cast is ever linked to its reader: it starts once
    // the socket is there (at most 10 s on).
    if (FCastProblem.empty())
        out << "pipewire >\"" << Log("pipewire") << "\" 2>&1 & echo $! > \"" << root.string()
            << "/pipewire.pid\"\n"
            << "i=0\n"
            << "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ] && [ $i -lt 200 ]; do\n"
            << "    sleep 0.05; i=$((i + 1))\n"
            << "done\n"
            << "wireplumber >\"" << Log("wireplumber") << "\" 2>&1 & echo $! > \"" << root.string()
            << "/wireplumber.pid\"\n";
    // exec keeps the shell's pid, so the number written just before it is mutter's own.
    out << "echo $$ > \"" << root.string() << "/mutter.pid\"\n"
        << "exec mutter --headless --wayland --no-x11";
    // The modes {"1280x720", "800x600"} give two --virtual-monitor options, which the tests know
    // as Meta-0 and Meta-1 in that order.
    for (const std::string& mode : modes) out << " --virtual-monitor " << mode;
    out << "\n";
    // Closing writes out what is still buffered; the shell started below must find the whole
    // script.
    out.close();
    // The memory back end keeps GSettings away from the user's stored settings, for reading and
    // for writing.
    const std::vector<std::string> environment = {"HOME=" + FHome, "XDG_RUNTIME_DIR=" + FRuntime,
                                                  "PATH=/usr/local/bin:/usr/bin:/bin",
                                                  "GSETTINGS_BACKEND=memory"};
    FMutter = std::make_unique<TSaverProcess>(
        std::vector<std::string>{ProgramPath("dbus-run-session"), "--", "/bin/sh", script},
        environment, Log("mutter"));
    const bool up = WaitUntil(
        [&] {
            // Each round takes up where the last one stopped: the address, once read, and the
            // connection, once opened, are kept in their fields. An empty or absent file means
            // that the script has not come this far yet.
            if (FBusAddress.empty()) {
                FBusAddress = ReadText(addressFile);
                while (!FBusAddress.empty() && FBusAddress.back() == '\n') FBusAddress.pop_back();
                if (FBusAddress.empty()) return false;
            }
            if (!FBus) {
                FBus = dbus_connection_open_private(FBusAddress.c_str(), nullptr);
                if (!FBus) return false;
                // With this on, libdbus would end the whole test process when the bus goes away.
                dbus_connection_set_exit_on_disconnect(FBus, false);
                if (!dbus_bus_register(FBus, nullptr)) return false;
            }
            // Ready means that clients can connect and that both D-Bus services used by the tests
            // have owners. PipeWire's socket counts only where casts are possible, otherwise the
            // wait could not succeed.
            return fs::exists(FRuntime + "/wayland-0") &&
                   (!FCastProblem.empty() || fs::exists(FRuntime + "/pipewire-0")) &&
                   HasName(FBus, "org.gnome.Mutter.IdleMonitor") && HasName(FBus, RemoteDesktop);
        },
        20s);
    if (!up) {
        FProblem = "mutter did not start: " + ReadText(Log("mutter"));
        return;
    }
    DBusMessage* reply =
        Call(FBus, dbus_message_new_method_call(RemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                                                RemoteDesktop, "CreateSession"));
    const char* path = nullptr;
    // path points into the reply's memory, so it is copied to FRemoteSession before the reply is
    // released.
    if (reply &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        FRemoteSession = path;
    if (reply) dbus_message_unref(reply);
    // Start takes no arguments, hence the bare end mark. The session has to be started before it
    // takes any input, the Shift below included.
    if (FRemoteSession.empty() || !CallRemoteDesktop("Start", DBUS_TYPE_INVALID)) {
        FProblem = "mutter's RemoteDesktop session did not start: " + ReadText(Log("mutter"));
        return;
    }
    // The session's keyboard joins the seat with its first key, which no client gets: one
    // Shift now, so that the tests' keys reach the client that has the focus.
    constexpr unsigned LeftShift = 42;
    PressKey(LeftShift);
}

void TMutterSession::EndHelper(const std::string& name) {
    const std::string text = ReadText(FDir.Path() + "/" + name + ".pid");
    // No file or an empty one means that the helper was not started. Numbers below 1 must not
    // reach kill, where 0 stands for the caller's whole process group and -1 for every process it
    // may signal.
    const pid_t pid = text.empty() ? 0 : pid_t(std::atol(text.c_str()));
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Not our child: gone once kill finds nobody (or a zombie dbus-run-session reaps).
    WaitUntil([&] { return kill(pid, 0) != 0 || ReadText("/proc/" + text).empty(); }, 3s);
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
}

TMutterSession::~TMutterSession() {
    // A private connection has to be closed before its last reference goes.
    if (FBus) {
        dbus_connection_close(FBus);
        dbus_connection_unref(FBus);
    }
    // mutter first: dbus-run-session then ends its bus and itself.
    EndHelper("mutter");
    // dbus-run-session gets 3 s to end by itself after mutter and is terminated only if it is
    // still there.
    if (FMutter && !FMutter->WaitForEnd(3s).Ended) FMutter->Terminate(3s);
    // WirePlumber is a client of PipeWire, so it ends before its server. Where casts were not
    // possible there are no pid files, and both calls return at once.
    EndHelper("wireplumber");
    EndHelper("pipewire");
}

// The arguments follow libdbus's own convention: a type, then the address of a value of that type,
// repeated and closed by DBUS_TYPE_INVALID. What the method returns is dropped; the result says
// only whether it succeeded.
bool TMutterSession::CallRemoteDesktop(const char* method, int firstType, ...) {
    DBusMessage* call =
        dbus_message_new_method_call(RemoteDesktop, FRemoteSession.c_str(), RemoteSession, method);
    va_list arguments;
    va_start(arguments, firstType);
    dbus_message_append_args_valist(call, firstType, arguments);
    va_end(arguments);
    DBusMessage* reply = Call(FBus, call);
    const bool done = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    if (reply) dbus_message_unref(reply);
    return done;
}

bool TMutterSession::PressKey(unsigned keycode) {
    // Copies in libdbus's own types, since the call reads them through their addresses and a plain
    // bool is too small. The release is sent only if the press went through, and the result is
    // true only if both did.
    dbus_uint32_t code = keycode;
    dbus_bool_t down = true, up = false;
    return CallRemoteDesktop("NotifyKeyboardKeycode", DBUS_TYPE_UINT32, &code, DBUS_TYPE_BOOLEAN,
                             &down, DBUS_TYPE_INVALID) &&
           CallRemoteDesktop("NotifyKeyboardKeycode", DBUS_TYPE_UINT32, &code, DBUS_TYPE_BOOLEAN,
                             &up, DBUS_TYPE_INVALID);
}

bool TMutterSession::MovePointer(double dx, double dy) {
    return CallRemoteDesktop("NotifyPointerMotionRelative", DBUS_TYPE_DOUBLE, &dx, DBUS_TYPE_DOUBLE,
                             &dy, DBUS_TYPE_INVALID);
}

std::unique_ptr<TSaverProcess> TMutterSession::Start(const std::vector<std::string>& arguments,
                                                     const std::string& name) const {
    // Here arguments starts with the program itself, unlike in TKwinSession::Start. wayland-0 is
    // the socket the constructor waited for.
    return std::make_unique<TSaverProcess>(
        arguments,
        SaverEnvironment("", FHome,
                         {"XDG_RUNTIME_DIR=" + FRuntime, "WAYLAND_DISPLAY=wayland-0",
                          "DBUS_SESSION_BUS_ADDRESS=" + FBusAddress}),
        Log(name));
}

// Gives the PipeWire node that carries the connector's picture, or 0 on failure. A known node is
// reused; otherwise CreateSession gives a session, RecordMonitor a stream in it, and Start makes
// Mutter announce the stream's node by signal. Only a node that was found is remembered, so a
// failure is tried again on the next call.
unsigned TMutterSession::CastNode(const std::string& connector) {
    for (const auto& [name, node] : FCastNodes)
        if (name == connector) return node;
    if (!FBus) return 0;
    constexpr const char* ScreenCast = "org.gnome.Mutter.ScreenCast";
    // A session of its own per monitor, kept with the bus connection.
    DBusMessage* call = dbus_message_new_method_call(ScreenCast, "/org/gnome/Mutter/ScreenCast",
                                                     ScreenCast, "CreateSession");
    DBusMessageIter arguments, properties;
    dbus_message_iter_init_append(call, &arguments);
    // The options are left empty, but the array still has to be there, as it is part of the
    // method's signature.
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &properties);
    dbus_message_iter_close_container(&arguments, &properties);
    DBusMessage* reply = Call(FBus, call);
    const char* path = nullptr;
    std::string session;
    if (reply &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        session = path;
    if (reply) dbus_message_unref(reply);
    if (session.empty()) return 0;

    const std::string sessionInterface = std::string(ScreenCast) + ".Session";
    call = dbus_message_new_method_call(ScreenCast, session.c_str(), sessionInterface.c_str(),
                                        "RecordMonitor");
    dbus_message_iter_init_append(call, &arguments);
    const char* name = connector.c_str();
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &properties);
    dbus_message_iter_close_container(&arguments, &properties);
    reply = Call(FBus, call);
    std::string stream;
    if (reply &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        stream = path;
    if (reply) dbus_message_unref(reply);
    if (stream.empty()) return 0;

    const std::string rule = "type='signal',member='PipeWireStreamAdded',path='" + stream + "'";
    // The match has to stand before Start, or the signal could pass unseen. Without an error
    // argument the call does not wait for an answer, but the bus handles one connection's messages
    // in order, so it still takes effect before Start.
    dbus_bus_add_match(FBus, rule.c_str(), nullptr);
    reply = Call(FBus, dbus_message_new_method_call(ScreenCast, session.c_str(),
                                                    sessionInterface.c_str(), "Start"));
    // A failed Start is not told apart here: no signal follows, and the wait below ends with node
    // still 0.
    if (reply) dbus_message_unref(reply);
    unsigned node = 0;
    WaitUntil(
        [&] {
            // Takes in what has arrived without blocking, then empties the queue. The signal may
            // already be there, since libdbus queues other messages while Call waits for its
            // reply.
            dbus_connection_read_write(FBus, 0);
            while (DBusMessage* message = dbus_connection_pop_message(FBus)) {
                dbus_uint32_t id = 0;
                if (dbus_message_is_signal(message, (std::string(ScreenCast) + ".Stream").c_str(),
                                           "PipeWireStreamAdded") &&
                    dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id,
                                          DBUS_TYPE_INVALID))
                    node = id;
                dbus_message_unref(message);
            }
            return node != 0;
        },
        5s);
    if (node) FCastNodes.emplace_back(connector, node);
    return node;
}

TImage TMutterSession::Capture(const std::string& connector) {
    const unsigned node = CastNode(connector);
    if (!node) return {};
    // One frame as raw RGB, with its size from the caps GStreamer prints.
    static int captures = 0;
    // The counter gives each capture its own file and log, so an older frame cannot be taken for
    // the new one.
    const std::string frame = FDir.Path() + "/cast" + std::to_string(++captures) + ".rgb";
    // num-buffers=1 ends the stream after one frame, so gst-launch exits by itself. -v makes it
    // print the caps, which are the only source of the size: the file holds bare pixels.
    TSaverProcess gst({ProgramPath("gst-launch-1.0"), "-v", "pipewiresrc",
                       "path=" + std::to_string(node), "num-buffers=1", "!", "videoconvert", "!",
                       "video/x-raw,format=RGB", "!", "filesink", "location=" + frame},
                      {"XDG_RUNTIME_DIR=" + FRuntime, "HOME=" + FHome, "PATH=/usr/bin:/bin"},
                      Log("gst" + std::to_string(captures)));
    // A frame comes within a frame time or two; now and then the stream's link is never
    // made, and waiting longer does not help where a fresh cast does.
    const auto end = gst.WaitForEnd(4s);
    if (!end.Ended) gst.Terminate(2s);
    if (!end.Ended || end.ExitCode != 0) {
        // The next call casts afresh.
        std::erase_if(FCastNodes, [&](const auto& cast) { return cast.first == connector; });
        return {};
    }
    // "video/x-raw, format=(string)RGB, width=(int)1280, height=(int)720" on the filesink's pad.
    const std::string caps = gst.Output();
    // The last mention is taken because caps are printed for one pad after another. Width and
    // height are then searched from there on, so all three come from the same description.
    const size_t at = caps.rfind("format=(string)RGB");
    if (at == std::string::npos) return {};
    const size_t w = caps.find("width=(int)", at), h = caps.find("height=(int)", at);
    if (w == std::string::npos || h == std::string::npos) return {};
    TImage image;
    // 11 and 12 are the lengths of "width=(int)" and "height=(int)"; atoi stops at the comma after
    // the number.
    image.Width = std::atoi(caps.c_str() + w + 11);
    image.Height = std::atoi(caps.c_str() + h + 12);
    const std::string bytes = ReadText(frame);
    // GStreamer pads each RGB row to a multiple of 4 bytes. 1280 pixels take 3840 bytes and need
    // no padding; 1366 take 4098 and are stored as 4100. Without this, each row would be read a
    // little further off than the one before.
    const size_t stride = (size_t(image.Width) * 3 + 3) / 4 * 4;
    if (image.Width <= 0 || image.Height <= 0 || bytes.size() < stride * size_t(image.Height))
        return {};
    image.Pixels.resize(size_t(image.Width) * size_t(image.Height));
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const auto* pixel = reinterpret_cast<const unsigned char*>(
                bytes.data() + size_t(y) * stride + size_t(x) * 3);
            // Packed as 0x00RRGGBB; the bytes 10 20 30 (hex) become 0x102030.
            image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)] =
                uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
        }
    return image;
}

// Asks Mutter for its current display state, then applies a layout with Meta-0 as its single
// monitor, in the given mode and scale. Both calls run gdbus as a process, and the second one's
// output stays in the display-change log, where a failure can be read.
bool TMutterSession::SetScale(const std::string& mode, double scale) const {
    const std::string gdbus = ProgramPath("gdbus");
    if (gdbus.empty()) return false;
    const std::vector<std::string> environment = {"DBUS_SESSION_BUS_ADDRESS=" + FBusAddress,
                                                  "PATH=/usr/bin:/bin"};
    const std::vector<std::string> displayConfig = {gdbus,
                                                    "call",
                                                    "--session",
                                                    "--dest",
                                                    "org.gnome.Mutter.DisplayConfig",
                                                    "--object-path",
                                                    "/org/gnome/Mutter/DisplayConfig",
                                                    "--method"};
    auto state = displayConfig;
    state.push_back("org.gnome.Mutter.DisplayConfig.GetCurrentState");
    TSaverProcess current(state, environment, Log("display-state"));
    if (!current.WaitForEnd(5s).Ended) return false;
    // "(uint32 SERIAL, [...": the serial a change must name.
    const std::string answer = current.Output();
    // The answer must begin with "(uint32 ", which is 8 characters long; "(uint32 5, [..." gives
    // the serial 5.
    if (answer.rfind("(uint32 ", 0) != 0) return false;
    const std::string serial = std::to_string(std::atol(answer.c_str() + 8));
    auto apply = displayConfig;
    apply.insert(apply.end(), {"org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial, "1",
                               "[(0, 0, " + std::to_string(scale) + ", 0, true, [('Meta-0', '" +
                                   mode + "@60.000', @a{sv} {})])]",
                               "@a{sv} {}"});
    TSaverProcess change(apply, environment, Log("display-change"));
    const auto end = change.WaitForEnd(5s);
    return end.Ended && end.ExitCode == 0;
}
