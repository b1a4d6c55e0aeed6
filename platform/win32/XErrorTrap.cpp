#include "win32/XErrorTrap.h"

#include <mutex>

namespace {
// The innermost trap of this thread; traps nest and restore their outer one.
thread_local TXErrorTrap* ActiveTrap = nullptr;
} // namespace

int RouteXError(Display* display, XErrorEvent* event) {
    for (TXErrorTrap* trap = ActiveTrap; trap; trap = trap->FOuter) {
        if (trap->FDisplay == display) {
            if (trap->FErrorCode == Success) trap->FErrorCode = event->error_code;
            return 0;
        }
    }
    return 0; // an error nobody waits for: a vanished window must not end the program
}

void InstallXErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(RouteXError); });
}

TXErrorTrap::TXErrorTrap(Display* display) : FDisplay(display), FOuter(ActiveTrap) {
    InstallXErrorHandler();
    if (FDisplay) XSync(FDisplay, False); // errors of earlier requests are not ours
    FErrorCode = Success;
    ActiveTrap = this;
}

TXErrorTrap::~TXErrorTrap() {
    if (FDisplay) XSync(FDisplay, False);
    ActiveTrap = FOuter;
}

bool TXErrorTrap::Failed() {
    if (FDisplay) XSync(FDisplay, False);
    return FErrorCode != Success;
}
