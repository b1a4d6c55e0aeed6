#include "win32/DisplayLoss.h"

#include <X11/Xlib.h>

#include <unistd.h>

namespace {

int DisplayLost(Display*) { EndForLostDisplay(); }

} // namespace

void EndForLostDisplay() {
    static constexpr char Message[] = "ostrelle: lost the connection to the display\n";
    const ssize_t ignored = write(STDERR_FILENO, Message, sizeof Message - 1);
    (void)ignored;
    // Sound and windows end with the process; exit() would run clean-up on the dead
    // connection. Like every other way the saver ends, it ends with 0.
    _exit(0);
}

void InstallDisplayLossHandler() { XSetIOErrorHandler(DisplayLost); }
