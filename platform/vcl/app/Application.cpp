#include "vcl/app/Application.h"

#include "vcl/app/MessageBox.h"
#include "vcl/app/NullDesktop.h"
#include "vcl/app/OpenDesktop.h"
#include "vcl/app/SignalBridge.h"
#include "vcl/app/SignalWatch.h"
#include "vcl/app/Timer.h"
#include "vcl/app/TimerChannel.h"

#include <SDL.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

TApplication Application;

namespace {

// How long the loop sleeps at most before it looks at the signal flag and the monitors again
// (a signal wakes it at once through the signal watch; this is for when no watch could be
// started). Each turn costs wake-ups of its own, which count while nothing can be seen; a
// change of monitors is still followed well within a second.
constexpr int kSignalPollMs = 250;
// How often the saver takes the keyboard back while it holds it: another client may have
// grabbed it before our grab began, or made our window lose it.
constexpr Uint32 kKeyboardRetakeMs = 250;

// Hints SDL reads when its parts start.
void SetSdlHints() {
    // The desktop's own screen-saver daemon starts us; SDL must not switch it off.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Signals are ours: they become a close request (SignalBridge).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With one window per monitor, focus moves between our own windows.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

std::unique_ptr<IDesktop> NoDesktop() {
    return std::make_unique<TNullDesktop>("the application is not initialised",
                                          TDisplayServer::X11);
}

} // namespace

TApplication::TApplication() : FSignals(std::make_unique<TSignalBridge>()), FDesktop(NoDesktop()) {}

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
    const bool sdlMayStop = FDesktop->SdlMayStop();
    const bool sdlStarted = FEventsStarted || FDesktop->Video();
    FDesktop = NoDesktop(); // after the windows made on it
    FSignals->Uninstall();
    FSignalWatch.reset(); // before SDL, which it posts to, stops
    // The state says "stopped" before SDL stops: should anything end the process from inside
    // SDL_Quit, the exit-time destructor then finds nothing left to stop a second time.
    FEventsStarted = false;
    FKeyboardGrab = false;
    FQuitRequested = false;
    // The sound device closes on a thread of its own beside the teardown above; SDL_Quit
    // would close it a second time under that thread.
    for (ISdlWork* work : FSdlWork) work->FinishBeforeSdlStops();
    // SDL would fall over a window it still holds for want of a display: the process is
    // ending anyway, and the server takes the windows back when the connection closes.
    if (sdlStarted && sdlMayStop) SDL_Quit();
}

bool TApplication::EnsureEvents() {
    if (FEventsStarted) return true;
    SetSdlHints();
    // No SDL timers: the loop's own wait ends when a tick is due, so no thread of SDL's
    // wakes to post it.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    FEventBase = SDL_RegisterEvents(3); // timer tick, quit request, signal
    if (FEventBase == uint32_t(-1)) return false;
    FEventsStarted = true;
    return true;
}

TDisplayServer TApplication::DisplayServer() const {
    return FDesktop->Video() ? FDesktop->Server() : FDisplayServer.Server;
}

void TApplication::Initialize() {
    EnsureEvents();
    if (FDesktop->Video()) return Initialize(nullptr);
    if (FWakeFd < 0) FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Initialize(OpenDesktop(FDisplayServer, FWakeFd, TSignalBridge::RequestPending));
}

void TApplication::Initialize(std::unique_ptr<IDesktop> desktop) {
    EnsureEvents();
    if (desktop && !FDesktop->Video()) FDesktop = std::move(desktop);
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
    while (!FTerminated) {
        DispatchSignal();
        if (FTerminated) break;
        FollowMonitors();
        if (FKeyboardGrab && SDL_GetTicks() - keyboardTaken >= kKeyboardRetakeMs) {
            keyboardTaken = SDL_GetTicks();
            for (const auto& form : FForms) form->ApplyKeyboardGrab(true);
        }
        if (!FEventsStarted) {
            FTerminated = true; // nothing could ever arrive
            break;
        }
        FDesktop->DispatchEvents(PostDueTicks(kSignalPollMs), *this);
    }
}

void TApplication::ProcessMessages() {
    if (!FEventsStarted) return;
    DispatchSignal();
    PostDueTicks(0);
    FDesktop->DispatchPending(*this);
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

bool TApplication::DesktopPosted(const SDL_Event& event) {
    try {
        if (event.type == TimerEventType() && FEventsStarted)
            DispatchTimer(event);
        else if (event.type == QuitEventType() && FEventsStarted)
            FTerminated = true;
    } catch (...) {
        HandleException();
    }
    return !FTerminated;
}

void TApplication::DesktopKeyDown(HWND window, WORD key, TShiftState shift) {
    if (FWallpaper) return; // a wallpaper takes no keys
    try {
        if (TForm* form = window ? FindForm(window) : FMainForm) form->DispatchKeyDown(key, shift);
    } catch (...) {
        HandleException();
    }
}

void TApplication::DesktopWindowLost(HWND window, bool destroyed) {
    try {
        TForm* form = FindForm(window);
        if (!form) return;
        // Another program took the window away while we still drew in it: one line, since
        // nothing else says why the saver ended. Once we are ending anyway, a daemon tearing
        // down its window is the expected course.
        if (destroyed && !FQuitRequested)
            std::fprintf(stderr, "ostrelle: the window 0x%lx was destroyed\n",
                         static_cast<unsigned long>(window));
        form->DispatchWindowLost();
    } catch (...) {
        HandleException();
    }
}

void TApplication::DesktopWindowExposed(HWND window) {
    try {
        if (TForm* form = FindForm(window)) form->DispatchWindowExposed();
    } catch (...) {
        HandleException();
    }
}

void TApplication::DesktopSightChanged(HWND window) {
    try {
        if (TForm* form = FindForm(window)) form->FollowFramesWanted();
    } catch (...) {
        HandleException();
    }
}

void TApplication::DesktopKeyboardTaken() {
    // Another client took the focus: the keyboard stays with the saver.
    if (FKeyboardGrab)
        for (const auto& form : FForms) form->ApplyKeyboardGrab(true);
}

void TApplication::DesktopOutputsChanged() {
    try {
        for (const auto& form : FForms) form->FollowMonitors();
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

void TApplication::DispatchTimer(const SDL_Event& event) {
    const int32_t id = event.user.code;
    if (id < 0 || size_t(id) >= FTimerChannels.size()) return;
    TTimerChannel& channel = *FTimerChannels[size_t(id)];
    const auto epoch = uint32_t(reinterpret_cast<uintptr_t>(event.user.data1));
    if (epoch != channel.Epoch.load()) return; // posted before a stop: dropped
    channel.Pending = false;
    if (channel.Owner && channel.Owner->Enabled()) channel.Owner->DoTimer();
}

void TApplication::StartTicks(TTimerChannel& channel, uint32_t interval) {
    channel.Interval = interval;
    channel.Due = SDL_GetTicks64() + interval;
    channel.Running = true;
}

void TApplication::PostTick(TTimerChannel& channel) {
    if (channel.Pending.exchange(true)) return;
    SDL_Event event{};
    event.type = channel.EventType;
    event.user.code = channel.Id;
    event.user.data1 = reinterpret_cast<void*>(uintptr_t(channel.Epoch.load()));
    if (SDL_PushEvent(&event) != 1) channel.Pending = false;
}

int TApplication::PostDueTicks(int limitMs) {
    const uint64_t now = SDL_GetTicks64();
    uint64_t wait = uint64_t(std::max(limitMs, 0));
    for (const auto& channel : FTimerChannels) {
        if (!channel->Owner || !channel->Running) continue;
        if (now >= channel->Due) {
            PostTick(*channel);
            // A period on from the last one; a thread busy for longer than a period gets one
            // tick, not one for each period it missed.
            channel->Due += channel->Interval;
            if (channel->Due <= now) channel->Due = now + channel->Interval;
        }
        wait = std::min(wait, channel->Due - now);
    }
    return int(wait);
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

bool TApplication::DrawsInForeignWindow() const {
    for (const auto& form : FForms)
        if (form->IsForeignWindow()) return true;
    return false;
}

std::optional<bool> TApplication::OwnWindowShown(HWND window) const {
    // A server's window is asked of the server, as any other; a handle of our own only the
    // form can answer for.
    if (!FDesktop->HandlesAreOwn()) return std::nullopt;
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

void TApplication::AddSdlWork(ISdlWork& work) { FSdlWork.push_back(&work); }

void TApplication::RemoveSdlWork(ISdlWork& work) { std::erase(FSdlWork, &work); }

void TApplication::SetKeyboardGrab(bool grab) {
    FKeyboardGrab = grab;
    for (const auto& form : FForms) form->ApplyKeyboardGrab(grab);
}
