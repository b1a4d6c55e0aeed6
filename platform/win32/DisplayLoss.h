#pragma once
// The end of the process when its X server goes away (a crash, the end of the session).
// Xlib's own handler calls exit(), whose clean-up then talks to the dead server again and
// can spin there for ever; nothing is left to show or to save, so the process ends at once.

// Installs the process-wide handler: before the process's first connection, so that no
// moment is left where Xlib's own would end it with 1, and again after a library that puts
// its own in place (SDL's video start).
void InstallDisplayLossHandler();

// Says so in one line and ends the process with 0: for any connection to the display that
// broke (Qt's Wayland connection too).
[[noreturn]] void EndForLostDisplay();
