// The compositor's idle notifications on a connection of the watcher's own. ext-idle-notify-v1
// where the compositor has it (KWin 5.27, sway 1.8 and later); the older org_kde_kwin_idle
// otherwise (sway 1.7 and wlroots compositors of its age). Mutter offers neither.

#include "idle/IdleSource.h"

#include <ext-idle-notify-v1-client-protocol.h>
#include <kde-idle-client-protocol.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace {

// Holds one connection with one idle timer on one seat, from whichever protocol was found.
// libwayland calls the listeners back only while events are dispatched, and Note passes each
// change to the vector that the running Prepare or Read was given.
class TWaylandIdleSource final : public IIdleSource {
public:
    TWaylandIdleSource() = default;
    // Each pointer is checked because Open can fail at any stage. Objects go before the ones they
    // were made from, and the display last, since every proxy needs its connection.
    ~TWaylandIdleSource() override {
        if (FNotification) ext_idle_notification_v1_destroy(FNotification);
        if (FKdeTimeout) org_kde_kwin_idle_timeout_release(FKdeTimeout);
        if (FNotifier) ext_idle_notifier_v1_destroy(FNotifier);
        if (FKdeIdle) org_kde_kwin_idle_destroy(FKdeIdle);
        if (FSeat) wl_seat_destroy(FSeat);
        if (FRegistry) wl_registry_destroy(FRegistry);
        if (FDisplay) wl_display_disconnect(FDisplay);
    }
    TWaylandIdleSource(const TWaylandIdleSource&) = delete;
    TWaylandIdleSource& operator=(const TWaylandIdleSource&) = delete;

    bool Open(const char* name, int idleSeconds, std::string& why) {
        FDisplay = wl_display_connect(name);
        if (!FDisplay) {
            why = "no Wayland compositor answers";
            return false;
        }
        FRegistry = wl_display_get_registry(FDisplay);
        // Static because libwayland keeps the pointer to the listener, not a copy; the same holds
        // for the two listeners below.
        static const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};
        wl_registry_add_listener(FRegistry, &registryListener, this);
        // The compositor announces its globals before it answers the roundtrip, so OnGlobal has
        // filled in the seat and the notifiers by the time this returns.
        if (wl_display_roundtrip(FDisplay) < 0) {
            why = "the Wayland compositor broke the connection";
            return false;
        }
        // A seat is required too, since both protocols time the input of a given seat.
        if (!FSeat || (!FNotifier && !FKdeIdle)) {
            why = "the Wayland compositor offers no idle notifications";
            return false;
        }
        // Both protocols take milliseconds: 600 seconds become 600000.
        const uint32_t milliseconds = uint32_t(idleSeconds) * 1000u;
        // When the compositor offers both, only the ext protocol is used, so a change is not
        // reported twice.
        if (FNotifier) {
            FNotification =
                ext_idle_notifier_v1_get_idle_notification(FNotifier, milliseconds, FSeat);
            static const ext_idle_notification_v1_listener listener = {
                [](void* self, ext_idle_notification_v1*) { Note(self, TIdleChange::Idle); },
                [](void* self, ext_idle_notification_v1*) { Note(self, TIdleChange::Active); }};
            ext_idle_notification_v1_add_listener(FNotification, &listener, this);
        } else {
            FKdeTimeout = org_kde_kwin_idle_get_idle_timeout(FKdeIdle, FSeat, milliseconds);
            static const org_kde_kwin_idle_timeout_listener listener = {
                [](void* self, org_kde_kwin_idle_timeout*) { Note(self, TIdleChange::Idle); },
                [](void* self, org_kde_kwin_idle_timeout*) { Note(self, TIdleChange::Active); }};
            org_kde_kwin_idle_timeout_add_listener(FKdeTimeout, &listener, this);
        }
        return wl_display_flush(FDisplay) >= 0;
    }

    const char* Name() const override { return "the Wayland compositor"; }
    // The descriptor still belongs to the display: wait on it, but do not close it.
    int Descriptor() const override { return wl_display_get_fd(FDisplay); }

    bool Prepare(std::vector<TIdleChange>& changes) override {
        // Set only for the length of the dispatch, as the vector is the caller's and may be gone
        // afterwards.
        FChanges = &changes;
        // Runs events already queued in memory without reading the socket. They would not make the
        // descriptor readable, so waiting without this step could miss them.
        const bool alive = wl_display_dispatch_pending(FDisplay) >= 0;
        FChanges = nullptr;
        // A full socket is sent on the next round.
        return alive && (wl_display_flush(FDisplay) >= 0 || errno == EAGAIN);
    }

    bool Read(std::vector<TIdleChange>& changes) override {
        FChanges = &changes;
        // Reads the socket and runs the listeners, but blocks when nothing is queued or readable;
        // call it only after the wait has reported input.
        const bool alive = wl_display_dispatch(FDisplay) >= 0;
        FChanges = nullptr;
        return alive;
    }

private:
    // The listeners are plain C callbacks, so the object comes back through the user data pointer.
    // A change that arrives with no vector set is dropped.
    static void Note(void* self, TIdleChange change) {
        auto* source = static_cast<TWaylandIdleSource*>(self);
        if (source->FChanges) source->FChanges->push_back(change);
    }

    // Binds the first global of each kind and passes over the rest: with two seats, the second
    // matches no branch and its input is not watched. Version 1 is requested throughout, so no
    // event newer than the listeners handle can arrive.
    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t) {
        auto* self = static_cast<TWaylandIdleSource*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->FSeat)
            self->FSeat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 &&
                 !self->FNotifier)
            self->FNotifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !self->FKdeIdle)
            self->FKdeIdle = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    // Removals are ignored, but the slot must be filled because libwayland aborts on a null
    // listener function.
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_seat* FSeat = nullptr;
    ext_idle_notifier_v1* FNotifier = nullptr;
    ext_idle_notification_v1* FNotification = nullptr;
    org_kde_kwin_idle* FKdeIdle = nullptr;
    org_kde_kwin_idle_timeout* FKdeTimeout = nullptr;
    // Borrowed from the caller, and null outside Prepare and Read.
    std::vector<TIdleChange>* FChanges = nullptr;
};

} // namespace

std::unique_ptr<IIdleSource> OpenWaylandIdleSource(const char* waylandDisplay, int idleSeconds,
                                                   std::string& why) {
    auto source = std::make_unique<TWaylandIdleSource>();
    // Dropping the source here also releases whatever a failed Open had already made.
    if (!source->Open(waylandDisplay, idleSeconds, why)) return nullptr;
    return source;
}
