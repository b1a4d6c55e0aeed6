#pragma once
// The setup module's one entry point. The program loads libostrelle-setup.so with dlopen only
// in Setup mode, so the saver and the preview never map Qt, and looks the entry up by name.
//
// The module holds no resources of its own: the program already embeds them all, and hands
// its lookup in with the call. Program and module come from one build, so the C++ types in
// the signature are the same on both sides.

#include "setup/SetupResources.h"

// Creates the Qt application with the title "Ostrelle Screensaver ", shows the Setup dialog as
// its only window and runs the message loop until the dialog closes. The dialog's thumbnail
// ("TForm2.Image1", "FORMPICTURE") comes from resources, which must stay valid for the whole
// call; without that resource the dialog shows no thumbnail. Always gives 0.
extern "C" int OstrelleRunSetup(int argc, char** argv, const TSetupResourceFinder& resources);

using TOstrelleRunSetup = int (*)(int argc, char** argv, const TSetupResourceFinder& resources);
inline constexpr const char* OstrelleRunSetupSymbol = "OstrelleRunSetup";
inline constexpr const char* OstrelleSetupModuleName = "libostrelle-setup.so";
