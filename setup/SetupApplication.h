#pragma once
// The application object's side of Setup mode.

// The application's title in Setup mode (it ends in one blank). The error box of an event
// handler's exception carries it as its caption.
inline constexpr const char* SetupApplicationTitle = "Ostrelle Screensaver ";

// Sets the running QApplication's title to SetupApplicationTitle. (Qt's application name is
// used, not its display name: the latter would be appended to every window title.)
void SetSetupApplicationTitle();
