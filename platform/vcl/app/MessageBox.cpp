#include "vcl/app/MessageBox.h"

#include "vcl/app/SignalBridge.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr UINT kIconError = 0x10; // MB_ICONERROR
constexpr int kOk = 1;            // IDOK

// SDL shows the box from a forked copy of this process and waits for it. That copy must go
// when we do, or a box would stay on the screen after the saver ended.
volatile sig_atomic_t BoxShowing = 0;
pid_t BoxOwner = 0;

void TieBoxToOwner() {
    if (!BoxShowing) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != BoxOwner) _exit(0); // the owner ended before the tie was made
}

} // namespace

int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type) {
    const Uint32 flags = (type & 0xF0u) == kIconError ? Uint32(SDL_MESSAGEBOX_ERROR) : 0u;
    const std::string line = caption + ": " + text + "\n";
    if (TSignalBridge::RequestPending()) { // asked to end already: nobody is there to read it
        std::fputs(line.c_str(), stderr);
        return kOk;
    }
    static std::once_flag tie;
    std::call_once(tie, [] { pthread_atfork(nullptr, nullptr, TieBoxToOwner); });
    BoxOwner = getpid();
    BoxShowing = 1;
    TSignalBridge::EndAtOnceWith(line.c_str());
    // SDL opens a connection of its own for the box, with or without its video started.
    const int shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner);
    TSignalBridge::EndAtOnceWith(nullptr);
    BoxShowing = 0;
    if (shown != 0) std::fputs(line.c_str(), stderr);
    return kOk;
}
