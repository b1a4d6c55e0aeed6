// virtual_pointer: a pointer for a headless wlroots compositor, which has no input devices of
// its own: it joins the seat through wlroots' virtual-pointer protocol, moves to a point given
// in thousandths of the output layout, stays there a while and goes.
//
//   virtual_pointer X Y HOLD_MS
//
// Exits with 2 where the compositor offers no virtual pointers. The protocol's two interfaces
// are written out here from its published description (only the requests used are sent).

#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

extern const wl_interface PointerInterface;

const wl_interface* const CreateTypes[] = {&wl_seat_interface, &PointerInterface};
const wl_message ManagerRequests[] = {
    {"create_virtual_pointer", "?on", const_cast<const wl_interface**>(CreateTypes)},
    {"destroy", "", nullptr},
};
const wl_interface ManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};

const wl_interface* NoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
    {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
    {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
    {"destroy", "", NoTypes},
};
const wl_interface PointerInterface = {"zwlr_virtual_pointer_v1", 1, 9,
                                       PointerRequests,           0, nullptr};

enum : uint32_t { CreatePointer = 0, MotionAbsolute = 1, Frame = 4, DestroyPointer = 8 };

struct TGlobals {
    wl_seat* Seat = nullptr;
    wl_proxy* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<TGlobals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->Seat)
        globals->Seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ManagerInterface.name) == 0 && !globals->Manager)
        globals->Manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &ManagerInterface, 1));
}

void GlobalRemoved(void*, wl_registry*, uint32_t) {}

uint32_t Now() {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    const uint32_t x = uint32_t(std::atoi(argv[1])), y = uint32_t(std::atoi(argv[2]));
    const int holdMs = std::atoi(argv[3]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    TGlobals globals;
    static const wl_registry_listener Listener{Global, GlobalRemoved};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.Seat || !globals.Manager) return 2;
    wl_proxy* pointer = wl_proxy_marshal_constructor(globals.Manager, CreatePointer,
                                                     &PointerInterface, globals.Seat, nullptr);
    wl_display_roundtrip(display);
    // Twice, a little apart: the seat takes the new device on before the first motion lands.
    for (int step = 0; step < 2; ++step) {
        wl_proxy_marshal(pointer, MotionAbsolute, Now(), x + uint32_t(step), y, 1000u, 1000u);
        wl_proxy_marshal(pointer, Frame);
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    wl_proxy_marshal(pointer, DestroyPointer);
    wl_proxy_destroy(pointer);
    wl_proxy_destroy(globals.Manager);
    wl_seat_destroy(globals.Seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
