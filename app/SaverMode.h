#pragma once
// Saver mode: the application runs the saver window Form1 until it ends.

class IWin32;

// Initialize, CreateForm<TForm1>, Run. Returns when the application terminates.
void RunSaverMode(IWin32& win32);
