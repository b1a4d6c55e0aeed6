/*
 * Connects to a Wayland compositor, binds the globals the saver uses and tracks outputs, keyboard
 * and pointer through listener callbacks. Connect makes the client and runs two bounded round
 * trips, the first bringing the globals and the second the events their binding caused. After that
 * the caller has to keep calling Dispatch: it sends requests, reads the socket and runs the
 * callbacks, on the caller's thread. Those callbacks fill the client's members and the output
 * entries, raise FOutputChanges, and pass keys on through OnKey.
 */
#include "wayland/WaylandClient.h"

#include <keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

// For the events of a listener nothing here needs; the pointer's type picks the arguments.
template <class... TArgs>
void Ignore(void*, TArgs...) {}

// The pong must carry the ping's serial. It goes out only while the client is dispatched, so a
// long gap between Dispatch calls can make the compositor take the client for hung.
void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

// libwayland keeps a pointer to a listener and does not copy it, so this one, like the
// function-local static ones below, has to outlive the proxy.
const xdg_wm_base_listener WmBaseListener{Ping};

} // namespace

// One bound output and the callbacks that describe it. Its address is the user data of its
// listeners, so an entry must not move while bound; FOutputs therefore holds it by unique_ptr.
struct TWaylandClient::TOutputEntry {
    TWaylandOutput Info;
    TWaylandClient* Client = nullptr;
    uint32_t Version = 0;                // of the wl_output bound
    zxdg_output_v1* XdgOutput = nullptr; // for the name, where wl_output does not say it
    // The xdg-output goes before the wl_output it was made from. Both need a live display
    // connection, so entries must be gone before the client disconnects.
    ~TOutputEntry() {
        if (XdgOutput) zxdg_output_v1_destroy(XdgOutput);
        if (Info.Output) wl_output_destroy(Info.Output);
    }
    static void XdgName(void* data, zxdg_output_v1*, const char* name) {
        auto* entry = static_cast<TOutputEntry*>(data);
        // A name already known is kept; this one only fills a gap.
        if (entry->Info.ConnectorName.empty() && name) entry->Info.ConnectorName = name;
    }

    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                     int32_t) {
        // A compositor may also list modes that are not in use; taking their size would overwrite
        // that of the current one.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* entry = static_cast<TOutputEntry*>(data);
        entry->Info.PixelWidth = width;
        entry->Info.PixelHeight = height;
    }
    static void Scale(void* data, wl_output*, int32_t factor) {
        // A factor of 0 or less becomes 1, so readers can divide by the scale.
        static_cast<TOutputEntry*>(data)->Info.Scale = std::max(factor, 1);
    }
    static void ConnectorName(void* data, wl_output*, const char* name) {
        static_cast<TOutputEntry*>(data)->Info.ConnectorName = name ? name : "";
    }
    // Closes a batch of output events. Only the first one marks the output as described and raises
    // the count; a later batch, such as a mode change, updates Info in place and leaves
    // OutputChanges as it was.
    static void Done(void* data, wl_output*) {
        auto* entry = static_cast<TOutputEntry*>(data);
        if (entry->Info.Described) return;
        entry->Info.Described = true;
        ++entry->Client->FOutputChanges;
    }
};

// The comparison is exact. With "DP-1" wanted, "HEADLESS-2" is refused, while "DP-1" and an empty
// name are accepted.
bool OutputWanted(const std::string& wanted, const std::string& connectorName) {
    return wanted.empty() || connectorName.empty() || wanted == connectorName;
}

std::unique_ptr<TWaylandClient>
TWaylandClient::Connect(std::string& error, const std::function<bool()>& stop, int timeoutMs) {
    std::unique_ptr<TWaylandClient> client(new TWaylandClient());
    client->FDisplay = wl_display_connect(nullptr);
    if (!client->FDisplay) {
        error = "cannot connect to the Wayland compositor";
        return nullptr;
    }
    // The registry callbacks get the bare client pointer, which stays valid because the unique_ptr
    // returned at the end owns the same object.
    static const wl_registry_listener RegistryListener{Global, GlobalRemoved};
    client->FRegistry = wl_display_get_registry(client->FDisplay);
    wl_registry_add_listener(client->FRegistry, &RegistryListener, client.get());
    // The globals, then what binding them brought (the outputs' modes and scales).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Both rounds share one deadline, so timeoutMs bounds them together. The second is needed
    // because binding happens inside the first one's callbacks, and the answers to those requests
    // come later.
    for (int round = 0; round < 2; ++round) {
        // The continue goes on with the for loop, while each break leaves only the switch and so
        // reaches the return below. The half-built client is then cleaned up by its destructor.
        switch (client->Roundtrip(deadline, stop)) {
        case TAnswer::Answered: continue;
        case TAnswer::Stopped: error = "the start was stopped"; break;
        case TAnswer::TimedOut: error = "the Wayland compositor does not answer"; break;
        case TAnswer::Broken: error = "the Wayland compositor broke the connection"; break;
        }
        return nullptr;
    }
    if (!client->FCompositor || (!client->FWmBase && !client->FLayerShell)) {
        error = "the Wayland compositor offers neither xdg-shell nor layer shell";
        return nullptr;
    }
    return client;
}

// Also runs for a client whose Connect failed midway, hence the null checks. The display goes
// last, as every other proxy belongs to it.
TWaylandClient::~TWaylandClient() {
    FOutputs.clear();
    if (FKeyboard) wl_keyboard_destroy(FKeyboard);
    if (FPointer) wl_pointer_destroy(FPointer);
    if (FSeat) wl_seat_destroy(FSeat);
    if (FViewporter) wp_viewporter_destroy(FViewporter);
    if (FInhibitor) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(FInhibitor);
    if (FWmBase) xdg_wm_base_destroy(FWmBase);
    if (FXdgOutputs) zxdg_output_manager_v1_destroy(FXdgOutputs);
    if (FLayerShell) {
        // The destroy request exists from version 3 on, and sending it to an older object is a
        // protocol error. For version 1 or 2 only the client's side of the proxy is freed.
        if (zwlr_layer_shell_v1_get_version(FLayerShell) >=
            ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(FLayerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(FLayerShell));
    }
    if (FCompositor) wl_compositor_destroy(FCompositor);
    if (FRegistry) wl_registry_destroy(FRegistry);
    if (FDisplay) wl_display_disconnect(FDisplay);
}

// Runs for each global, at the start and whenever one appears later. The null checks keep the
// first of each kind; outputs have no such check, since several are expected.
void TWaylandClient::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    auto* client = static_cast<TWaylandClient*>(data);
    const std::string_view kind(interface);
    // Binding above the advertised version is a protocol error, so the lower number wins: 6
    // offered and 4 wanted gives 4, 3 offered gives 3.
    auto bind = [&](const wl_interface* type, uint32_t wanted) {
        return wl_registry_bind(registry, name, type, std::min(version, wanted));
    };
    if (kind == wl_compositor_interface.name && !client->FCompositor) {
        // Version 4 for damage in buffer pixels.
        client->FCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (kind == xdg_wm_base_interface.name && !client->FWmBase) {
        client->FWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client->FWmBase, &WmBaseListener, client);
    } else if (kind == zwlr_layer_shell_v1_interface.name && !client->FLayerShell) {
        // Version 3 for the shell's own destructor; nothing newer is used.
        client->FLayerShell =
            static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    } else if (kind == zxdg_output_manager_v1_interface.name && !client->FXdgOutputs &&
               version >= 2) {
        // Version 2 for the name; outputs bound before it are asked now.
        client->FXdgOutputs =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
        for (const auto& entry : client->FOutputs) client->DescribeByXdgOutput(*entry);
    } else if (kind == wp_viewporter_interface.name && !client->FViewporter) {
        client->FViewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (kind == zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name &&
               !client->FInhibitor) {
        client->FInhibitor = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
            bind(&zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
    } else if (kind == "gtk_shell1") {
        // Nothing is bound here. A flag works whichever global comes first, because
        // ShortcutsInhibitor reads it at the time of the call.
        client->FGnomeCompositor = true;
    } else if (kind == wl_seat_interface.name && !client->FSeat) {
        static const wl_seat_listener SeatListener{SeatCapabilities, Ignore};
        client->FSeat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
        // Kept because a removal is announced by this number alone.
        client->FSeatName = name;
        wl_seat_add_listener(client->FSeat, &SeatListener, client);
    } else if (kind == wl_output_interface.name) {
        client->AddOutput(name, version);
    }
}

void TWaylandClient::AddOutput(uint32_t name, uint32_t version) {
    static const wl_output_listener OutputListener{Ignore,
                                                   TOutputEntry::Mode,
                                                   TOutputEntry::Done,
                                                   TOutputEntry::Scale,
                                                   TOutputEntry::ConnectorName,
                                                   Ignore};
    auto entry = std::make_unique<TOutputEntry>();
    entry->Client = this;
    entry->Info.Name = name;
    // Version 2 for the scale and the "done" that closes a description, 4 for its name.
    entry->Info.Output = static_cast<wl_output*>(
        wl_registry_bind(FRegistry, name, &wl_output_interface, std::min(version, 4u)));
    if (version < 2) entry->Info.Described = true; // it never says "done"
    // An output below version 2 counts as a change right here, since Done will not run for it; the
    // others are counted there.
    if (entry->Info.Described) ++FOutputChanges;
    wl_output_add_listener(entry->Info.Output, &OutputListener, entry.get());
    // Must be set before the call below, which reads it to decide whether xdg-output is needed.
    entry->Version = std::min(version, 4u);
    DescribeByXdgOutput(*entry);
    FOutputs.push_back(std::move(entry));
}

void TWaylandClient::DescribeByXdgOutput(TOutputEntry& entry) {
    // Without the manager nothing is asked yet; Global calls again for the entries held once it is
    // bound. An entry already asked, or one whose wl_output tells its own name, is left alone.
    if (!FXdgOutputs || entry.XdgOutput || entry.Version >= WL_OUTPUT_NAME_SINCE_VERSION) return;
    static const zxdg_output_v1_listener Listener{Ignore, Ignore, Ignore, TOutputEntry::XdgName,
                                                  Ignore};
    entry.XdgOutput = zxdg_output_manager_v1_get_xdg_output(FXdgOutputs, entry.Info.Output);
    zxdg_output_v1_add_listener(entry.XdgOutput, &Listener, &entry);
}

void TWaylandClient::GlobalRemoved(void* data, wl_registry*, uint32_t name) {
    auto* client = static_cast<TWaylandClient*>(data);
    auto& outputs = client->FOutputs;
    const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                   [&](const auto& entry) { return entry->Info.Name == name; });
    if (gone != outputs.end()) {
        // Read before the erase frees the entry. An output that was never described was not in
        // Outputs(), so its going changes nothing for the caller.
        if ((*gone)->Info.Described) ++client->FOutputChanges;
        outputs.erase(gone);
    } else if (client->FSeat && name == client->FSeatName) {
        // Reporting no capabilities releases the keyboard and pointer before their seat. With
        // FSeat null again, a seat announced later can be bound.
        SeatCapabilities(client, client->FSeat, 0);
        wl_seat_destroy(client->FSeat);
        client->FSeat = nullptr;
    }
}

// Compares the new mask with what is held, so repeated events are harmless. With pointer 1 and
// keyboard 2, a mask of 3 creates both, and a following 1 destroys the keyboard and keeps the
// pointer.
void TWaylandClient::SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* client = static_cast<TWaylandClient*>(data);
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !client->FKeyboard) {
        static const wl_keyboard_listener KeyboardListener{KeymapGiven, KeyboardEntered, Ignore,
                                                           KeyPressed,  Modifiers,       Ignore};
        client->FKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(client->FKeyboard, &KeyboardListener, client);
    } else if (!keyboard && client->FKeyboard) {
        wl_keyboard_destroy(client->FKeyboard);
        client->FKeyboard = nullptr;
    }
    if (pointer && !client->FPointer) {
        static const wl_pointer_listener PointerListener{
            PointerEnter, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore};
        client->FPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(client->FPointer, &PointerListener, client);
    } else if (!pointer && client->FPointer) {
        wl_pointer_destroy(client->FPointer);
        client->FPointer = nullptr;
    }
}

// The cursor has to be set anew on each enter, with that enter's serial; a null surface hides it.
void TWaylandClient::PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, int32_t,
                                  int32_t) {
    // No cursor over the saver's windows.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

// The descriptor belongs to the receiver, so each keymap event would leak one if it were not
// closed.
void TWaylandClient::KeymapGiven(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    // Any key ends the saver, so the keymap is not needed; the key codes say enough.
    close(fd);
}

void TWaylandClient::KeyboardEntered(void* data, wl_keyboard*, uint32_t, wl_surface*,
                                     wl_array* keys) {
    auto* client = static_cast<TWaylandClient*>(data);
    // The first time, a key still held is the one that started the saver: it ends nothing.
    // Later, the keyboard comes back from a moment on no window of ours (a window going
    // with its output): a key held now was pressed in that moment, and no press of it
    // reached us.
    const bool returned = client->FKeyboardEntered;
    client->FKeyboardEntered = true;
    // The array's size is in bytes, so less than 4 means that no key is held.
    if (!returned || !keys || keys->size < sizeof(uint32_t) || !client->OnKey) return;
    // One key is enough, so only the first is reported, with the modifier mask last received.
    client->OnKey(*static_cast<const uint32_t*>(keys->data), client->FModifiers);
}

// Releases are dropped. The code is passed on as the Linux input code, without the offset of 8
// that xkb key codes have.
void TWaylandClient::KeyPressed(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
                                uint32_t state) {
    auto* client = static_cast<TWaylandClient*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED && client->OnKey)
        client->OnKey(key, client->FModifiers);
}

void TWaylandClient::Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t) {
    // Merges held, latched and locked modifiers into one mask: depressed 1 and locked 2 give 3.
    static_cast<TWaylandClient*>(data)->FModifiers = depressed | latched | locked;
}

// The pointers lead into the heap entries, so they survive new outputs being added, but not the
// removal of their own, which any Dispatch may bring.
std::vector<const TWaylandOutput*> TWaylandClient::Outputs() const {
    std::vector<const TWaylandOutput*> outputs;
    for (const auto& entry : FOutputs)
        if (entry->Info.Described) outputs.push_back(&entry->Info);
    return outputs;
}

// Unlike Outputs(), this also finds an output that is not described yet, whose size may still be
// 0.
const TWaylandOutput* TWaylandClient::FindOutput(uint32_t name) const {
    for (const auto& entry : FOutputs)
        if (entry->Info.Name == name) return &entry->Info;
    return nullptr;
}

// The compositor handles requests in order, so the sync's answer comes after the events caused by
// earlier requests. Dispatch may return without that answer, hence the loop on the flag.
TWaylandClient::TAnswer TWaylandClient::Roundtrip(std::chrono::steady_clock::time_point deadline,
                                                  const std::function<bool()>& stop) {
    bool answered = false;
    wl_callback* sync = wl_display_sync(FDisplay);
    static const wl_callback_listener SyncListener{
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &SyncListener, &answered);
    TAnswer answer = TAnswer::Answered;
    while (!answered) {
        // Asked before the clock is looked at, so a stop is reported as such even when the
        // deadline has passed too.
        if (stop && stop()) {
            answer = TAnswer::Stopped;
            break;
        }
        // The cast drops fractions, so less than a whole millisecond left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            answer = TAnswer::TimedOut;
            break;
        }
        // With 5000 ms left it waits at most 100, with 40 left at most 40, so neither stop nor the
        // deadline is overlooked for long.
        if (!Dispatch(int(std::min<int64_t>(left.count(), 100)), -1)) {
            answer = TAnswer::Broken;
            break;
        }
    }
    // After an early exit the answer may still arrive. Destroying the callback keeps it from
    // writing to the local flag, which is gone by then.
    wl_callback_destroy(sync);
    return answer;
}

bool TWaylandClient::Broken() const { return wl_display_get_error(FDisplay) != 0; }

// Follows libwayland's order for reading: announce the read, flush, poll, then read or cancel, and
// dispatch last. Requests must be flushed before the wait, or the compositor would never see what
// it should answer.
bool TWaylandClient::Dispatch(int timeoutMs, int wakeFd) {
    pollfd fds[2] = {{wl_display_get_fd(FDisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (Broken()) {
        // Nothing will come from the compositor again; the wait still paces the loop.
        if (wakeFd >= 0) poll(&fds[1], 1, timeoutMs);
        return false;
    }
    // Announcing a read fails while events are still queued, so those are handled first. Once it
    // succeeds, each path below must end it with exactly one read or cancel.
    while (wl_display_prepare_read(FDisplay) != 0)
        if (wl_display_dispatch_pending(FDisplay) < 0) return false;
    // A socket the compositor closed fails the flush with EPIPE, which libwayland leaves
    // unrecorded: only the read that finds the end makes the connection count as broken, so
    // that the presenter reports its outputs lost and the saver ends.
    if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN && errno != EPIPE) {
        wl_display_cancel_read(FDisplay);
        return false;
    }
    // Without a wake descriptor only the first entry is polled; the second keeps revents at 0, so
    // the wake branch below is skipped.
    const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    // Any event counts, not just POLLIN: a hang-up or error must reach the read too, as that is
    // what records the broken connection.
    if (ready > 0 && fds[0].revents != 0) {
        if (wl_display_read_events(FDisplay) < 0) return false;
    } else {
        // Reached on a timeout, an interrupted poll, or when only wakeFd became ready.
        wl_display_cancel_read(FDisplay);
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        // Reading the eventfd resets its counter; left unread, it would make each later poll
        // return at once.
        uint64_t count = 0;
        (void)!read(wakeFd, &count, sizeof count);
    }
    // The read above only queues events; the listeners, and through them OnKey, run here. Zero
    // events handled is still a success.
    return wl_display_dispatch_pending(FDisplay) >= 0;
}
