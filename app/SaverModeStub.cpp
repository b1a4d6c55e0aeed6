// Saver mode while the saver window is not part of the build: opens nothing.

#include "SaverMode.h"

void RunSaverMode(IWin32&, const TSaverOptions&, std::optional<HWND>) {}
