#pragma once
// The end of the process when its X server goes away (a crash, the end of the session).
// Xlib's own handler calls exit(), whose clean-up then talks to the dead server again and
// can spin there for ever; nothing is left to show or to save, so the process ends at once.

// Installs the process-wide handler; later calls do nothing.
void InstallDisplayLossHandler();
