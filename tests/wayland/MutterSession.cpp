#include "tests/wayland/MutterSession.h"

#include <dbus/dbus.h>

#include <cstdarg>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* RemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* RemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";

// A method call's reply, or null; the message is consumed.
DBusMessage* Call(DBusConnection* bus, DBusMessage* call) {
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
    const bool has = dbus_bus_name_has_owner(bus, name, &error);
    dbus_error_free(&error);
    return has;
}

} // namespace

TMutterSession::TMutterSession(const std::string& mode) {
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
    std::ofstream(script) << "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"" << addressFile << "\"\n"
                          << "exec mutter --headless --wayland --no-x11 --virtual-monitor " << mode
                          << "\n";
    const std::vector<std::string> environment = {"HOME=" + FHome, "XDG_RUNTIME_DIR=" + FRuntime,
                                                  "PATH=/usr/local/bin:/usr/bin:/bin",
                                                  "GSETTINGS_BACKEND=memory"};
    FMutter = std::make_unique<TSaverProcess>(
        std::vector<std::string>{ProgramPath("dbus-run-session"), "--", "/bin/sh", script},
        environment, Log("mutter"));
    const bool up = WaitUntil(
        [&] {
            if (FBusAddress.empty()) {
                FBusAddress = ReadText(addressFile);
                while (!FBusAddress.empty() && FBusAddress.back() == '\n') FBusAddress.pop_back();
                if (FBusAddress.empty()) return false;
            }
            if (!FBus) {
                FBus = dbus_connection_open_private(FBusAddress.c_str(), nullptr);
                if (!FBus) return false;
                dbus_connection_set_exit_on_disconnect(FBus, false);
                if (!dbus_bus_register(FBus, nullptr)) return false;
            }
            return fs::exists(FRuntime + "/wayland-0") &&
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
    if (reply &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        FRemoteSession = path;
    if (reply) dbus_message_unref(reply);
    if (FRemoteSession.empty() || !CallRemoteDesktop("Start", DBUS_TYPE_INVALID)) {
        FProblem = "mutter's RemoteDesktop session did not start: " + ReadText(Log("mutter"));
        return;
    }
    // The session's keyboard joins the seat with its first key, which no client gets: one
    // Shift now, so that the tests' keys reach the client that has the focus.
    constexpr unsigned LeftShift = 42;
    PressKey(LeftShift);
}

TMutterSession::~TMutterSession() {
    if (FBus) {
        dbus_connection_close(FBus);
        dbus_connection_unref(FBus);
    }
    // dbus-run-session ends its bus when mutter ends.
    if (FMutter) FMutter->Terminate(5s);
}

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
    return std::make_unique<TSaverProcess>(
        arguments,
        SaverEnvironment("", FHome,
                         {"XDG_RUNTIME_DIR=" + FRuntime, "WAYLAND_DISPLAY=wayland-0",
                          "DBUS_SESSION_BUS_ADDRESS=" + FBusAddress}),
        Log(name));
}
