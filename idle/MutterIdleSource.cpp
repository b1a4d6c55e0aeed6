// GNOME's idle monitor (Mutter and gnome-shell) on the session bus, through libdbus: a C
// library with no main loop of its own and no GObject underneath, which SDL loads anyway.
// An idle watch fires each time the user has been idle for the time asked; a user-active
// watch fires once, at the next input, so one is added after every idle.

#include "idle/IdleSource.h"

#include <dbus/dbus.h>

#include <cstdint>

namespace {

constexpr const char* MonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* MonitorInterface = "org.gnome.Mutter.IdleMonitor";
constexpr int CallTimeoutMs = 5000;

class TMutterIdleSource final : public IIdleSource {
public:
    TMutterIdleSource() = default;
    ~TMutterIdleSource() override {
        if (!FBus) return;
        dbus_connection_close(FBus);
        dbus_connection_unref(FBus);
    }
    TMutterIdleSource(const TMutterIdleSource&) = delete;
    TMutterIdleSource& operator=(const TMutterIdleSource&) = delete;

    bool Open(int idleSeconds, std::string& why) {
        DBusError error;
        dbus_error_init(&error);
        // A private connection: nothing else in the process shares or closes it. Where no
        // bus exists, main has named one that fails at once, so none is started for us.
        FBus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (!FBus) {
            why = "no session bus";
            dbus_error_free(&error);
            return false;
        }
        dbus_connection_set_exit_on_disconnect(FBus, false);
        dbus_bus_add_match(FBus,
                           "type='signal',interface='org.gnome.Mutter.IdleMonitor',"
                           "member='WatchFired',path='/org/gnome/Mutter/IdleMonitor/Core'",
                           &error);
        dbus_bus_add_match(FBus,
                           "type='signal',sender='org.freedesktop.DBus',"
                           "member='NameOwnerChanged',arg0='org.gnome.Mutter.IdleMonitor'",
                           &error);
        if (dbus_error_is_set(&error)) {
            why = "the session bus refused to pass on the idle monitor's signals";
            dbus_error_free(&error);
            return false;
        }
        const dbus_uint64_t milliseconds = dbus_uint64_t(idleSeconds) * 1000u;
        if (!AddWatch("AddIdleWatch", &milliseconds, FIdleWatch)) {
            why = "no GNOME idle monitor on the session bus";
            return false;
        }
        return true;
    }

    const char* Name() const override { return "GNOME's idle monitor"; }

    int Descriptor() const override {
        int descriptor = -1;
        dbus_connection_get_unix_fd(FBus, &descriptor);
        return descriptor;
    }

    bool Prepare(std::vector<TIdleChange>& changes) override {
        HandleQueued(changes);
        dbus_connection_flush(FBus);
        return FAlive && dbus_connection_get_is_connected(FBus);
    }

    bool Read(std::vector<TIdleChange>& changes) override {
        if (!dbus_connection_read_write(FBus, 0)) return false;
        HandleQueued(changes);
        return FAlive && dbus_connection_get_is_connected(FBus);
    }

private:
    // Calls an Add...Watch method (with the interval when given); true with its id.
    bool AddWatch(const char* method, const dbus_uint64_t* interval, uint32_t& id) {
        DBusMessage* call =
            dbus_message_new_method_call(MonitorName, MonitorPath, MonitorInterface, method);
        if (!call) return false;
        if (interval) dbus_message_append_args(call, DBUS_TYPE_UINT64, interval, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(FBus, call, CallTimeoutMs, &error);
        dbus_message_unref(call);
        bool added = false;
        if (reply) {
            dbus_uint32_t answer = 0;
            added =
                dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &answer, DBUS_TYPE_INVALID);
            id = answer;
            dbus_message_unref(reply);
        }
        dbus_error_free(&error);
        return added;
    }

    void HandleQueued(std::vector<TIdleChange>& changes) {
        while (DBusMessage* message = dbus_connection_pop_message(FBus)) {
            Handle(message, changes);
            dbus_message_unref(message);
        }
    }

    void Handle(DBusMessage* message, std::vector<TIdleChange>& changes) {
        DBusError error;
        dbus_error_init(&error);
        if (dbus_message_is_signal(message, MonitorInterface, "WatchFired")) {
            dbus_uint32_t id = 0;
            if (dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
                if (id == FIdleWatch) {
                    changes.push_back(TIdleChange::Idle);
                    // The next input, however soon, ends the idle; the watch goes once fired.
                    if (!AddWatch("AddUserActiveWatch", nullptr, FActiveWatch)) FAlive = false;
                } else if (FActiveWatch && id == FActiveWatch) {
                    FActiveWatch = 0;
                    changes.push_back(TIdleChange::Active);
                }
            }
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* before = nullptr;
            const char* after = nullptr;
            // The monitor's owner went (the compositor ended): its watches went with it.
            if (dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                      &before, DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                after[0] == '\0')
                FAlive = false;
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            FAlive = false;
        }
        dbus_error_free(&error);
    }

    DBusConnection* FBus = nullptr;
    uint32_t FIdleWatch = 0;
    uint32_t FActiveWatch = 0;
    bool FAlive = true;
};

} // namespace

std::unique_ptr<IIdleSource> OpenMutterIdleSource(int idleSeconds, std::string& why) {
    auto source = std::make_unique<TMutterIdleSource>();
    if (!source->Open(idleSeconds, why)) return nullptr;
    return source;
}
