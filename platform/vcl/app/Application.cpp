#include "vcl/app/Application.h"

#include "vcl/app/KeyMap.h"
#include "vcl/app/MessageBox.h"
#include "vcl/app/SignalBridge.h"
#include "vcl/app/SignalWatch.h"
#include "vcl/app/Timer.h"
#include "vcl/app/TimerChannel.h"
#include "wayland/WaylandClient.h"
#include "win32/DisplayLoss.h"
#include "win32/XErrorTrap.h"
#include "x11/FormWindow.h"
#include "x11/SysWmEvents.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

TApplication Application;

namespace {

// How long the loop sleeps at most before it looks at the signal flag again (a signal wakes
// it at once through the signal watch; this is for when no watch could be started).
constexpr int kSignalPollMs = 100;
// How often the saver takes the keyboard back while it holds it: another client may have
// grabbed it before our grab began, or made our window lose it.
constexpr Uint32 kKeyboardRetakeMs = 250;

// Hints SDL reads when its parts start.
void SetSdlHints(TDisplayServer server) {
    // The desktop's own screen-saver daemon starts us; SDL must not switch it off.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Signals are ours: they become a close request (SignalBridge).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With one window per monitor, focus moves between our own windows.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Window handles are X11 window ids, and without a display SDL would fall back to an
    // off-screen driver that shows nothing. SDL_VIDEODRIVER in the environment still wins
    // (tests use the dummy driver).
    // On Wayland SDL's video part is not started at all (our own client makes the windows).
    if (server != TDisplayServer::Wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

// Mouse input does nothing here; ignoring it saves waking the loop.
void IgnoreMouse() {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
        SDL_EventState(type, SDL_IGNORE);
}

std::string NoVideoReason(const char* sdlError) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return "no X display: DISPLAY is not set";
    std::string reason = "cannot open the display";
    if (sdlError && *sdlError) reason += std::string(": ") + sdlError;
    return reason;
}

// Where X11 was only the second choice, the first one's failure is the news.
std::string WaylandThenX11Reason(const std::string& waylandError, const char* socket,
                                 const char* x11Error) {
    std::string reason = "cannot open the display: " + waylandError;
    if (socket && *socket) reason += std::string(" (WAYLAND_DISPLAY=") + socket + ")";
    reason += ", nor X11";
    if (x11Error && *x11Error) reason += std::string(": ") + x11Error;
    return reason;
}

} // namespace

TApplication::TApplication() : FSignals(std::make_unique<TSignalBridge>()) {}

TApplication::~TApplication() {
    Shutdown();
    if (FWakeFd >= 0) close(FWakeFd.exchange(-1));
}

void TApplication::WakeLoop() {
    const int fd = FWakeFd.load();
    if (fd >= 0) eventfd_write(fd, 1);
}

void TApplication::Shutdown() {
    DestroyForms();
    FWayland.reset(); // after the windows made on it
    FSignals->Uninstall();
    FSignalWatch.reset(); // before SDL, which it posts to, stops
    // The state says "stopped" before SDL stops: should anything end the process from inside
    // SDL_Quit, the exit-time destructor then finds nothing left to stop a second time.
    const bool sdlStarted = FEventsStarted || FVideo;
    FEventsStarted = false;
    FVideo = false;
    FVideoError = "the application is not initialised";
    FKeyboardGrab = false;
    FQuitRequested = false;
    // Stops SDL's timer thread before the channels it may still read are freed. SDL would
    // fall over a window it still holds for want of a display: the process is ending
    // anyway, and the server takes the windows back when the connection closes.
    if (sdlStarted && TFormWindow::WindowsLeftWithSdl() == 0) SDL_Quit();
}

bool TApplication::EnsureEvents() {
    if (FEventsStarted) return true;
    SetSdlHints(FDisplayServer.Server);
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return false;
    FEventBase = SDL_RegisterEvents(3); // timer tick, quit request, signal
    if (FEventBase == uint32_t(-1)) return false;
    FEventsStarted = true;
    return true;
}

void TApplication::Initialize() {
    SetSdlHints(FDisplayServer.Server);
    EnsureEvents();
    std::string waylandError; // why the compositor WAYLAND_DISPLAY names was not had
    if (!FVideo && FDisplayServer.Server == TDisplayServer::Wayland) {
        // No X11 piece is needed here: no error trap, no connection-loss handler.
        if ((FWayland = TWaylandClient::Connect(waylandError, TSignalBridge::RequestPending)) !=
            nullptr) {
            FVideo = true;
            FVideoError.clear();
            FWayland->OnKey = [this](uint32_t code, uint32_t modifiers) {
                DispatchWaylandKey(code, modifiers);
            };
        } else if (FDisplayServer.MayFallBackToX11 && !TSignalBridge::RequestPending()) {
            // WAYLAND_DISPLAY names a compositor that does not answer: X11 may still.
            FDisplayServer = {TDisplayServer::X11, false};
            SetSdlHints(TDisplayServer::X11);
        } else {
            FVideoError = NoVideoReason(waylandError.c_str());
        }
    }
    if (!FVideo && FDisplayServer.Server == TDisplayServer::X11) {
        // Ours before SDL's: SDL keeps the handler it finds and puts it back when it closes
        // its display, so an X error still queued then (a daemon's window destroyed under
        // us) is dropped instead of reaching Xlib's default handler, which calls exit().
        InstallXErrorHandler();
        InstallDisplayLossHandler(); // a server going away while SDL connects
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            FVideo = true;
            FVideoError.clear();
            InstallDisplayLossHandler(); // after SDL's start, so that ours is the one in place
            IgnoreMouse();
        } else {
            FVideoError = waylandError.empty()
                              ? NoVideoReason(SDL_GetError())
                              : WaylandThenX11Reason(waylandError, std::getenv("WAYLAND_DISPLAY"),
                                                     SDL_GetError());
        }
    }
    FSignals->Install();
    if (FEventsStarted && FWakeFd < 0) FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEventsStarted && !FSignalWatch)
        FSignalWatch = std::make_unique<TSignalWatch>([this] {
            SDL_Event event{};
            event.type = SignalEventType();
            SDL_PushEvent(&event);
            WakeLoop();
        });
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    FForms.push_back(std::move(form));
    if (!FMainForm) FMainForm = raw;
    try {
        raw->FormCreate();
    } catch (...) {
        HandleException();
    }
}

void TApplication::Run() {
    if (!FMainForm) return;
    EnsureEvents();
    if (TSignalBridge::RequestPending()) {
        DispatchSignal(); // a signal during start-up: the form closes without being shown
    } else {
        try {
            if (!FMainForm->Visible()) FMainForm->Show();
        } catch (...) {
            HandleException();
        }
    }
    Uint32 keyboardTaken = SDL_GetTicks();
    if (FWayland) FOutputChanges = FWayland->OutputChanges();
    while (!FTerminated) {
        DispatchSignal();
        if (FTerminated) break;
        FollowMonitors();
        if (FKeyboardGrab && SDL_GetTicks() - keyboardTaken >= kKeyboardRetakeMs) {
            keyboardTaken = SDL_GetTicks();
            for (const auto& form : FForms) form->ApplyKeyboardGrab(true);
        }
        if (FWayland) {
            WaitOnWayland();
            continue;
        }
        if (FEventsStarted)
            WaitOnX11();
        else
            FTerminated = true; // nothing could ever arrive
    }
}

void TApplication::WaitOnX11() {
    // SDL's own wait is woken from another thread (a timer's tick, the signal watch) by an
    // event it sends to its first window, which reaches only the client that made the
    // window: in a daemon's window it would sleep through both for the whole timeout. So
    // while there is a window the loop waits on the X connection and the wake-up itself.
    Display* display = nullptr;
    for (const auto& form : FForms) {
        for (SDL_Window* window : form->SdlWindows()) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
                display = info.info.x11.display;
                break;
            }
        }
        if (display) break;
    }
    SDL_Event event;
    const int wakeFd = FWakeFd.load();
    if (!display || wakeFd < 0) {
        // Without a window SDL looks at its queue every millisecond while it waits.
        if (SDL_WaitEventTimeout(&event, kSignalPollMs)) Dispatch(event);
        return;
    }
    SDL_PumpEvents(); // reads whatever the connection holds: the wait below sees only news
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        poll(fds, 2, kSignalPollMs);
        if (fds[1].revents & POLLIN) {
            eventfd_t count = 0;
            eventfd_read(wakeFd, &count);
        }
        SDL_PumpEvents();
    }
    // Only what is waiting now, so the server is heard again soon.
    for (int i = 0; i < 64 && !FTerminated && SDL_PollEvent(&event); ++i) Dispatch(event);
}

void TApplication::WaitOnWayland() {
    SDL_PumpEvents();
    const bool posted =
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    // Keys are handled as they are read; a closed window or a changed set of outputs after.
    FWayland->Dispatch(posted || !FEventsStarted ? 0 : kSignalPollMs, FWakeFd);
    if (FWayland->OutputChanges() != FOutputChanges) DisplaysChanged();
    for (const auto& form : FForms)
        if (form->WaylandWindowClosed()) form->DispatchWindowLost();
    if (!FEventsStarted) {
        FTerminated = true; // nothing could ever arrive
        return;
    }
    // Only what is waiting now, so the compositor is heard again soon.
    SDL_Event event;
    for (int i = 0; i < 64 && !FTerminated && SDL_PollEvent(&event); ++i) Dispatch(event);
}

void TApplication::DispatchWaylandKey(uint32_t code, uint32_t modifiers) {
    if (FWallpaper) return;
    try {
        // One client window per output, all of the main form: any key goes to it.
        if (FMainForm)
            FMainForm->DispatchKeyDown(VirtualKeyFromLinux(code), ShiftStateFromXkb(modifiers));
    } catch (...) {
        HandleException();
    }
}

void TApplication::ProcessMessages() {
    if (!FEventsStarted) return;
    DispatchSignal();
    if (FWayland) FWayland->Dispatch(0, -1);
    SDL_PumpEvents();
    // Only what is waiting now: a handler that keeps posting cannot hold us here.
    const int waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < waiting; ++i) {
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        Dispatch(event);
    }
}

void TApplication::Terminate() {
    FQuitRequested = true;
    if (FEventsStarted) {
        SDL_Event event{};
        event.type = QuitEventType();
        if (SDL_PushEvent(&event) == 1) return;
    }
    FTerminated = true;
}

void TApplication::DispatchSignal() {
    if (!FSignals->TakeRequest()) return;
    try {
        if (FMainForm)
            FMainForm->Close();
        else
            Terminate();
    } catch (...) {
        HandleException();
    }
}

void TApplication::Dispatch(const SDL_Event& event) {
    try {
        if (event.type == TimerEventType() && FEventsStarted) {
            DispatchTimer(event);
        } else if (event.type == QuitEventType() && FEventsStarted) {
            FTerminated = true;
        } else if (event.type == SDL_KEYDOWN) {
            if (event.key.repeat || FWallpaper) return; // a held key is one press
            TForm* form = event.key.windowID ? FormOfSdlWindow(event.key.windowID) : FMainForm;
            if (form)
                form->DispatchKeyDown(VirtualKeyFromSdl(event.key.keysym.sym),
                                      ShiftStateFromSdl(event.key.keysym.mod));
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (TForm* form = FormOfSdlWindow(event.window.windowID)) form->DispatchWindowLost();
        } else if (event.type == SDL_WINDOWEVENT &&
                   event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Another client took the focus: the keyboard stays with the saver.
            if (FKeyboardGrab)
                for (const auto& form : FForms) form->ApplyKeyboardGrab(true);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            if (TForm* form = FormOfSdlWindow(event.window.windowID)) form->DispatchWindowExposed();
        } else if (event.type == SDL_SYSWMEVENT) {
            if (auto sight = SightChangeOf(event)) {
                if (TForm* form = FindForm(sight->Window)) form->DispatchSightChange(*sight);
            } else if (auto destroyed = DestroyedWindowOf(event))
                if (TForm* form = FindForm(*destroyed)) {
                    // Another program took the window away while we still drew in it: one
                    // line, since nothing else says why the saver ended. Once we are ending
                    // anyway, a daemon tearing down its window is the expected course.
                    if (!FQuitRequested)
                        std::fprintf(stderr, "ostrelle: the window 0x%lx was destroyed\n",
                                     static_cast<unsigned long>(*destroyed));
                    form->DispatchWindowLost();
                }
        }
    } catch (...) {
        HandleException();
    }
}

void TApplication::FollowMonitors() {
    try {
        for (const auto& form : FForms) {
            form->FollowMonitors();
            form->FollowFramesWanted();
        }
    } catch (...) {
        HandleException();
    }
}

void TApplication::DisplaysChanged() {
    // Wayland's outputs, as our client sees them; on X11 FollowMonitors reads RandR instead.
    if (!FWayland) return;
    FOutputChanges = FWayland->OutputChanges();
    for (const auto& form : FForms) form->DispatchDisplaysChanged();
}

void TApplication::DispatchTimer(const SDL_Event& event) {
    const int32_t id = event.user.code;
    if (id < 0 || size_t(id) >= FTimerChannels.size()) return;
    TTimerChannel& channel = *FTimerChannels[size_t(id)];
    const auto epoch = uint32_t(reinterpret_cast<uintptr_t>(event.user.data1));
    if (epoch != channel.Epoch.load()) return; // posted before a stop: dropped
    channel.Pending = false;
    if (channel.Owner && channel.Owner->Enabled()) channel.Owner->DoTimer();
}

TTimerChannel* TApplication::AcquireTimerChannel(TTimer* owner) {
    for (auto& channel : FTimerChannels) {
        if (!channel->Owner) {
            channel->Owner = owner;
            return channel.get();
        }
    }
    auto channel = std::make_unique<TTimerChannel>();
    channel->Id = int32_t(FTimerChannels.size());
    channel->Owner = owner;
    FTimerChannels.push_back(std::move(channel));
    return FTimerChannels.back().get();
}

void TApplication::ReleaseTimerChannel(TTimerChannel* channel) {
    if (channel) channel->Owner = nullptr;
}

void TApplication::ShowException(const std::exception& e) {
    HWND owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : 0;
    MessageBox(owner, e.what(), FTitle, 0x10 /* MB_ICONERROR */);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& e) {
        if (OnException)
            OnException(e);
        else
            ShowException(e);
    } catch (...) {
        const std::runtime_error unknown("Unknown exception");
        if (OnException)
            OnException(unknown);
        else
            ShowException(unknown);
    }
}

TForm* TApplication::FindForm(HWND window) const {
    for (const auto& form : FForms)
        if (form->OwnsWindow(window)) return form.get();
    return nullptr;
}

TForm* TApplication::FormOfSdlWindow(uint32_t sdlWindowId) const {
    for (const auto& form : FForms)
        if (form->OwnsSdlWindowId(sdlWindowId)) return form.get();
    return nullptr;
}

bool TApplication::DrawsInForeignWindow() const {
    for (const auto& form : FForms)
        if (form->IsForeignWindow()) return true;
    return false;
}

std::optional<bool> TApplication::OwnWindowShown(HWND window) const {
    // An X11 window is asked of the server, as any other; elsewhere the handle is SDL's
    // window id, which only the form can answer for.
    if (FDisplayServer.Server != TDisplayServer::Wayland) return std::nullopt;
    TForm* form = FindForm(window);
    if (!form) return std::nullopt;
    return form->Visible();
}

std::vector<TForm*> TApplication::Forms() const {
    std::vector<TForm*> forms;
    for (const auto& form : FForms) forms.push_back(form.get());
    return forms;
}

void TApplication::DestroyForms() {
    FMainForm = nullptr;
    while (!FForms.empty()) FForms.pop_back();
}

int TApplication::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                             UINT type) {
    SDL_Window* parent = nullptr;
    TForm* form = FindForm(owner);
    if (form && !form->IsForeignWindow() && !form->SdlWindows().empty())
        parent = form->SdlWindows().front();
    // The box needs the keyboard; the saver's grab would keep it from getting any.
    const bool grabbed = FKeyboardGrab;
    if (grabbed) SetKeyboardGrab(false);
    const int result = ShowMessageBox(parent, text, caption, type);
    if (grabbed) SetKeyboardGrab(true);
    return result;
}

void TApplication::SetKeyboardGrab(bool grab) {
    FKeyboardGrab = grab;
    for (const auto& form : FForms) form->ApplyKeyboardGrab(grab);
}
