#pragma once
// A compositor of the test's own, in a thread of the test process, for what no real one can be
// made to do on request: outputs that describe modes other than the current one, and buffers
// held for as long as the test says. It offers wl_compositor, wl_shm, xdg_wm_base and the
// outputs it is given; one client, connected through a socket pair.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;

struct TFakeMode {
    bool Current = false;
    int32_t Width = 0;
    int32_t Height = 0;
};

// What the compositor found in a buffer when it was committed.
struct TFakeFrame {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels; // 0xXXRRGGBB, row by row
};

class TFakeCompositor {
public:
    // Each output sends its modes in this order, then scale 1 and "done".
    explicit TFakeCompositor(std::vector<std::vector<TFakeMode>> outputs = {});
    ~TFakeCompositor();
    TFakeCompositor(const TFakeCompositor&) = delete;
    TFakeCompositor& operator=(const TFakeCompositor&) = delete;

    // The client's end of the socket pair (for WAYLAND_SOCKET or wl_display_connect_to_fd);
    // -1 once taken.
    int TakeClientFd();

    // Whether a committed buffer is let go as soon as the next one is committed (as a
    // compositor that copies it would), or kept until ReleaseAll.
    void SetHoldBuffers(bool hold);
    // Lets go of every buffer it holds.
    void ReleaseAll();
    // The pictures committed so far.
    std::vector<TFakeFrame> Frames() const;

private:
    struct TState;
    // Runs task in the compositor's thread and waits for it.
    void Run(const std::function<void()>& task) const;
    std::unique_ptr<TState> FState;
};
