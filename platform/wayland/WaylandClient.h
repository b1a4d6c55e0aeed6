#pragma once
// The saver's own connection to a Wayland compositor: the globals its windows need
// (compositor, shared memory, xdg-shell, the viewporter where offered), every output as it
// comes and goes, and the seat's keyboard and pointer. SDL's Wayland driver would do this
// too, but it makes every window an EGL window and so loads Mesa for a picture that is
// drawn on the CPU anyway.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_output;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct wp_viewporter;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;

// One output as the compositor described it.
struct TWaylandOutput {
    uint32_t Name = 0; // the global's name
    wl_output* Output = nullptr;
    int32_t Scale = 1;
    int32_t PixelWidth = 0; // its current mode
    int32_t PixelHeight = 0;
    bool Described = false;    // its first "done" came
    std::string ConnectorName; // "DP-1", "HEADLESS-2" (wl_output 4, or xdg-output 2); empty
                               // where not told
};

// Whether an output is one of those asked for: every output when wanted is empty (no
// SWAYLOCK_PLUGIN_OUTPUT_NAME), and one whose name is not known, since it cannot be told apart.
bool OutputWanted(const std::string& wanted, const std::string& connectorName);

class TWaylandClient {
public:
    // Null, with error set, when no compositor answers within timeoutMs or it lacks what the
    // windows need: a compositor, and xdg-shell or layer shell. An already connected socket in
    // WAYLAND_SOCKET (a locker's nested compositor hands its child one) is taken before
    // WAYLAND_DISPLAY. A socket whose server accepts and never answers must not hold the start
    // for ever: stop, where given, is asked between waits of at most 100 ms and gives up
    // (error then says so) once it returns true.
    static std::unique_ptr<TWaylandClient>
    Connect(std::string& error, const std::function<bool()>& stop = {}, int timeoutMs = 5000);
    ~TWaylandClient();
    TWaylandClient(const TWaylandClient&) = delete;
    TWaylandClient& operator=(const TWaylandClient&) = delete;

    // Sends what is queued, waits up to timeoutMs for the compositor (or for wakeFd, when it
    // is not -1, to become readable) and handles whatever came. False once the connection
    // is broken (the compositor ended or refused a request); it then returns at once.
    bool Dispatch(int timeoutMs, int wakeFd);
    bool Broken() const;

    wl_display* Display() const { return FDisplay; }
    wl_compositor* Compositor() const { return FCompositor; }
    // Null where the compositor offers no xdg-shell (a locker's nested compositor).
    xdg_wm_base* WmBase() const { return FWmBase; }
    // Null where the compositor offers no layer shell (GNOME's Mutter).
    zwlr_layer_shell_v1* LayerShell() const { return FLayerShell; }
    wp_viewporter* Viewporter() const { return FViewporter; }
    // What holds the keyboard for a window of ours (the compositor's own shortcuts reach it
    // too); null where the compositor offers none, or without a seat.
    // None on GNOME's compositor (Mutter, recognised by its gtk_shell1): gnome-shell answers
    // the request with a permission dialog over the saver, which takes the key meant to end
    // it, and Mutter alone logs a CRITICAL for every window. GNOME's shortcuts then stay the
    // shell's; the idle watch (--idle) ends the saver on any key all the same.
    zwp_keyboard_shortcuts_inhibit_manager_v1* ShortcutsInhibitor() const {
        return FGnomeCompositor ? nullptr : FInhibitor;
    }
    wl_seat* Seat() const { return FSeat; }

    // The outputs described so far, in the order they came.
    std::vector<const TWaylandOutput*> Outputs() const;
    // Counts every output described or removed: a change of it means the set changed.
    uint64_t OutputChanges() const { return FOutputChanges; }
    // The output of that global name; null once it went.
    const TWaylandOutput* FindOutput(uint32_t name) const;

    // A key was pressed: its Linux input code and the modifiers' xkb mask.
    std::function<void(uint32_t code, uint32_t modifiers)> OnKey;

private:
    struct TOutputEntry;
    TWaylandClient() = default;
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemoved(void* data, wl_registry* registry, uint32_t name);
    static void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                             int32_t x, int32_t y);
    static void KeyboardEntered(void* data, wl_keyboard* keyboard, uint32_t serial,
                                wl_surface* surface, struct wl_array* keys);
    static void KeyPressed(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                           uint32_t key, uint32_t state);
    static void Modifiers(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                          uint32_t latched, uint32_t locked, uint32_t group);
    static void KeymapGiven(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
                            uint32_t size);
    void AddOutput(uint32_t name, uint32_t version);
    // Asks xdg-output for the output's name, where wl_output is too old to tell it.
    void DescribeByXdgOutput(TOutputEntry& entry);
    // wl_display_roundtrip with a bound: true once the compositor answered what was sent.
    enum class TAnswer { Answered, Broken, TimedOut, Stopped };
    TAnswer Roundtrip(std::chrono::steady_clock::time_point deadline,
                      const std::function<bool()>& stop);

    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    xdg_wm_base* FWmBase = nullptr;
    zwlr_layer_shell_v1* FLayerShell = nullptr;
    zxdg_output_manager_v1* FXdgOutputs = nullptr;
    wp_viewporter* FViewporter = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* FInhibitor = nullptr;
    bool FGnomeCompositor = false;
    wl_seat* FSeat = nullptr;
    uint32_t FSeatName = 0;
    wl_keyboard* FKeyboard = nullptr;
    wl_pointer* FPointer = nullptr;
    uint32_t FModifiers = 0;
    bool FKeyboardEntered = false; // a window of ours had the keyboard once
    std::vector<std::unique_ptr<TOutputEntry>> FOutputs;
    uint64_t FOutputChanges = 0;
};
