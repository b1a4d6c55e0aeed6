#pragma once
// The setup module's one entry point. The program loads libostrelle-setup.so with dlopen only
// in Setup mode, so the saver and the preview never map Qt, and looks the entry up by name.

// Creates the Qt application with the title "Ostrelle Screensaver ", shows the Setup dialog as
// its only window and runs the message loop until the dialog closes. Always gives 0.
extern "C" int OstrelleRunSetup(int argc, char** argv);

using TOstrelleRunSetup = int (*)(int argc, char** argv);
inline constexpr const char* OstrelleRunSetupSymbol = "OstrelleRunSetup";
inline constexpr const char* OstrelleSetupModuleName = "libostrelle-setup.so";
