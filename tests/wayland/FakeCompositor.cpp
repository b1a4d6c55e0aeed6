/*
 * Runs a small Wayland server in a thread of its own and connects one client to it through a
 * socket pair. Each shared-memory buffer the client commits is copied as a frame, and its release
 * is sent either when the next buffer arrives or when the test asks, so a test can make a client
 * run short of buffers. Once the thread runs, the server's state belongs to it: the public methods
 * that read or change frames and buffers hand it a task through Run and wait. The destructor stops
 * the thread before it takes the server apart.
 */
#include "tests/wayland/FakeCompositor.h"

#include <wayland-server.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// From the protocols' generated code, which the saver's client links too.
extern "C" const wl_interface xdg_wm_base_interface;

namespace {

// xdg_wm_base's requests, in the order the protocol numbers them.
struct TWmBaseRequests {
    // The library picks the handler by the request's number, so these members must keep their
    // order.
    void (*Destroy)(wl_client*, wl_resource*);
    void (*CreatePositioner)(wl_client*, wl_resource*, uint32_t);
    void (*GetXdgSurface)(wl_client*, wl_resource*, uint32_t, wl_resource*);
    void (*Pong)(wl_client*, wl_resource*, uint32_t);
};

// Destroying the resource also runs its destroy handler and listeners, which is how a surface's
// TSurface is freed and a held buffer is forgotten.
void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Fills the slot of a request that needs no answer. Each use spells out the request's arguments so
// that the function's type fits the slot.
template <class... TArgs>
void Ignore(wl_client*, wl_resource*, TArgs...) {}

} // namespace

struct TFakeCompositor::TState {
    wl_display* Display = nullptr;
    int ClientFd = -1;
    // BindOutput is given pointers to the inner vectors, so this must not change once the globals
    // exist.
    std::vector<std::vector<TFakeMode>> Outputs;
    std::thread Thread;
    std::atomic<bool> Stop{false};
    // Guards Tasks. It is also held while a task runs.
    mutable std::mutex Lock;
    mutable std::condition_variable Done;
    // A task stays queued until it has run, so an empty queue means that all the work is done.
    mutable std::deque<std::function<void()>> Tasks;

    // Only touched in the compositor's thread.
    bool Hold = false;
    // The listener is linked into the buffer's own list, so an entry must keep its address while
    // linked; hence the unique_ptr in Held.
    struct THeld {
        wl_listener Gone{};
        wl_resource* Buffer = nullptr;
        TState* State = nullptr;
    };
    std::vector<std::unique_ptr<THeld>> Held; // committed and not let go, last one last
    std::vector<TFakeFrame> Frames;

    // What the client has attached but not yet committed. Attached tells a commit with no new
    // attach from one that attached a null buffer.
    struct TSurface {
        TState* State = nullptr;
        wl_resource* Pending = nullptr;
        bool Attached = false;
    };

    // Records a buffer as in use and listens for its end, so that no release is sent to a buffer
    // the client has already destroyed.
    void Hold_(wl_resource* buffer) {
        auto held = std::make_unique<THeld>();
        held->Buffer = buffer;
        held->State = this;
        held->Gone.notify = [](wl_listener* listener, void*) {
            // Steps back from the listener to the THeld around it; gone is named as an argument
            // only for its type.
            THeld* gone = wl_container_of(listener, gone, Gone);
            auto& all = gone->State->Held;
            // Unlinked first, because the erase below frees the entry and the listener inside it.
            wl_list_remove(&gone->Gone.link);
            all.erase(std::find_if(all.begin(), all.end(),
                                   [&](const auto& entry) { return entry.get() == gone; }));
        };
        wl_resource_add_destroy_listener(buffer, &held->Gone);
        Held.push_back(std::move(held));
    }
    // Lets the oldest buffers go until keep are left. With A and B held, Release(1) sends A's
    // release and keeps B. Each listener is unlinked before its entry is freed, or the buffer's
    // list would point at freed memory.
    void Release(size_t keep) {
        while (Held.size() > keep) {
            THeld& first = *Held.front();
            wl_buffer_send_release(first.Buffer);
            wl_list_remove(&first.Gone.link);
            Held.erase(Held.begin());
        }
    }

    static void Commit(wl_client*, wl_resource* resource) {
        auto* surface = static_cast<TSurface*>(wl_resource_get_user_data(resource));
        TState& state = *surface->State;
        // A commit without an attach brings no new picture and so adds no frame. Neither does a
        // null buffer, and what is held then stays held.
        if (!surface->Attached) return;
        surface->Attached = false;
        wl_resource* buffer = surface->Pending;
        if (!buffer) return;
        if (wl_shm_buffer* shm = wl_shm_buffer_get(buffer)) {
            TFakeFrame frame;
            frame.Width = wl_shm_buffer_get_width(shm);
            frame.Height = wl_shm_buffer_get_height(shm);
            const int32_t stride = wl_shm_buffer_get_stride(shm);
            frame.Pixels.resize(size_t(frame.Width) * size_t(frame.Height));
            wl_shm_buffer_begin_access(shm);
            const auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
            // Copied row by row because the stride may be wider than the picture. Source offsets
            // count bytes and target offsets count pixels: at width 3 and stride 16, the second
            // row is read from byte 16 and written at pixel 3.
            for (int32_t y = 0; y < frame.Height; ++y)
                std::memcpy(frame.Pixels.data() + size_t(y) * size_t(frame.Width),
                            data + size_t(y) * size_t(stride), size_t(frame.Width) * 4);
            wl_shm_buffer_end_access(shm);
            state.Frames.push_back(std::move(frame));
        }
        // The buffer committed last may be committed again. A second entry for it would make
        // Release(1) send a release for the buffer still on show.
        const bool again = !state.Held.empty() && state.Held.back()->Buffer == buffer;
        if (!again) state.Hold_(buffer);
        // A compositor that is done with a buffer once the next one comes lets it go then.
        if (!state.Hold) state.Release(1);
    }
    static void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
        auto* surface = static_cast<TSurface*>(wl_resource_get_user_data(resource));
        surface->Pending = buffer;
        surface->Attached = true;
    }
    // The callback is created so that the client's new id is valid, but its done event is not
    // sent: a client must not wait for it before drawing.
    static void Frame(wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        (void)resource;
        if (callback) wl_resource_set_implementation(callback, nullptr, nullptr, nullptr);
    }

    // The table is positional, in the protocol's order of requests. The surface reaches the shared
    // state through the compositor resource's user data.
    static void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
        static const struct wl_surface_interface Requests = {
            DestroyResource,
            Attach,
            Ignore<int32_t, int32_t, int32_t, int32_t>, // damage
            Frame,
            Ignore<wl_resource*>, // opaque region
            Ignore<wl_resource*>, // input region
            Commit,
            Ignore<int32_t>,                            // transform
            Ignore<int32_t>,                            // scale
            Ignore<int32_t, int32_t, int32_t, int32_t>, // damage in buffer pixels
            Ignore<int32_t, int32_t>,                   // offset
        };
        wl_resource* resource = wl_resource_create(client, &wl_surface_interface,
                                                   wl_resource_get_version(compositor), id);
        auto* surface = new TSurface{static_cast<TState*>(wl_resource_get_user_data(compositor))};
        // Runs however the surface ends, by the client's request or with the client itself.
        wl_resource_set_implementation(resource, &Requests, surface, [](wl_resource* gone) {
            delete static_cast<TSurface*>(wl_resource_get_user_data(gone));
        });
    }
    static void CreateRegion(wl_client* client, wl_resource*, uint32_t id) {
        static const struct wl_region_interface Requests = {
            DestroyResource, Ignore<int32_t, int32_t, int32_t, int32_t>,
            Ignore<int32_t, int32_t, int32_t, int32_t>};
        wl_resource* resource = wl_resource_create(client, &wl_region_interface, 1, id);
        wl_resource_set_implementation(resource, &Requests, nullptr, nullptr);
    }
    static void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wl_compositor_interface Requests = {CreateSurface, CreateRegion};
        wl_resource* resource =
            wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(resource, &Requests, data, nullptr);
    }
    static void BindWmBase(wl_client* client, void*, uint32_t version, uint32_t id) {
        // Two slots are null, so a client may bind, answer pings and destroy this object, but must
        // not ask it for a positioner or an xdg surface.
        static const TWmBaseRequests Requests = {DestroyResource, nullptr, nullptr,
                                                 Ignore<uint32_t>};
        wl_resource* resource =
            wl_resource_create(client, &xdg_wm_base_interface, int(version), id);
        wl_resource_set_implementation(resource, &Requests, nullptr, nullptr);
    }
    static void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wl_output_interface Requests = {DestroyResource};
        wl_resource* resource = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_resource_set_implementation(resource, &Requests, nullptr, nullptr);
        const auto& modes = *static_cast<const std::vector<TFakeMode>*>(data);
        wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake",
                                "fake", WL_OUTPUT_TRANSFORM_NORMAL);
        // The refresh rate is in millihertz: 60000 is 60 Hz.
        for (const TFakeMode& mode : modes)
            wl_output_send_mode(resource, mode.Current ? WL_OUTPUT_MODE_CURRENT : 0, mode.Width,
                                mode.Height, 60000);
        // Scale and done came with version 2 of wl_output, so a client bound at version 1 must not
        // be sent them.
        if (version >= 2) {
            wl_output_send_scale(resource, 1);
            wl_output_send_done(resource);
        }
    }

    void Loop() {
        wl_event_loop* loop = wl_display_get_event_loop(Display);
        while (!Stop.load()) {
            // Waits at most 5 ms for the client, which bounds how long a task or Stop goes
            // unnoticed.
            wl_event_loop_dispatch(loop, 5);
            std::unique_lock<std::mutex> lock(Lock);
            while (!Tasks.empty()) {
                // Run before it is removed, so that Run cannot see an empty queue while its task
                // is still going. Lock is held here, so a task must not call Run itself.
                Tasks.front()();
                Tasks.pop_front();
                Done.notify_all();
            }
            lock.unlock();
            // Events are only queued until now, including the releases sent by the tasks above.
            wl_display_flush_clients(Display);
        }
    }
};

TFakeCompositor::TFakeCompositor(std::vector<std::vector<TFakeMode>> outputs)
    : FState(std::make_unique<TState>()) {
    TState& state = *FState;
    state.Outputs = std::move(outputs);
    state.Display = wl_display_create();
    wl_global_create(state.Display, &wl_compositor_interface, 4, &state, TState::BindCompositor);
    wl_display_init_shm(state.Display);
    wl_global_create(state.Display, &xdg_wm_base_interface, 1, &state, TState::BindWmBase);
    // The pointers are taken after the move into state, where the vectors stay for the server's
    // life.
    for (auto& modes : state.Outputs)
        wl_global_create(state.Display, &wl_output_interface, 2, &modes, TState::BindOutput);
    int fds[2];
    // One end becomes the server's client, the other waits for TakeClientFd. If no pair can be
    // made, that method returns -1.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
        wl_client_create(state.Display, fds[0]);
        state.ClientFd = fds[1];
    }
    // Started last, so the setup above needs no lock.
    state.Thread = std::thread([&state] { state.Loop(); });
}

TFakeCompositor::~TFakeCompositor() {
    FState->Stop = true;
    // After the join no other thread uses the state, and the rest can be done here directly.
    FState->Thread.join();
    if (FState->ClientFd >= 0) close(FState->ClientFd);
    // The listeners must be unlinked before their entries are freed, because destroying the
    // clients below also destroys their buffers and notifies whatever is still linked.
    for (auto& held : FState->Held) wl_list_remove(&held->Gone.link);
    FState->Held.clear();
    wl_display_destroy_clients(FState->Display);
    wl_display_destroy(FState->Display);
}

// The caller owns the descriptor from here on and the destructor no longer closes it. A second
// call returns -1.
int TFakeCompositor::TakeClientFd() { return std::exchange(FState->ClientFd, -1); }

// Blocks until the queue is empty, so a task may capture the caller's locals by reference. The
// wait gives up the lock, which lets Loop take it.
void TFakeCompositor::Run(const std::function<void()>& task) const {
    std::unique_lock<std::mutex> lock(FState->Lock);
    FState->Tasks.push_back(task);
    FState->Done.wait(lock, [&] { return FState->Tasks.empty(); });
}

// Switching holding off releases nothing by itself; the next commit of a buffer or ReleaseAll
// does.
void TFakeCompositor::SetHoldBuffers(bool hold) {
    Run([&] { FState->Hold = hold; });
}

// Releases even the buffer committed last, which the usual Release(1) keeps.
void TFakeCompositor::ReleaseAll() {
    Run([&] { FState->Release(0); });
}

std::vector<TFakeFrame> TFakeCompositor::Frames() const {
    std::vector<TFakeFrame> frames;
    // Copied in the compositor's thread, so no commit can add a frame halfway through.
    Run([&] { frames = FState->Frames; });
    return frames;
}
