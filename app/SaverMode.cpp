#include "app/SaverMode.h"

#include "ddraw/SoftwareDisplay.h"
#include "saver/Unit1.h"
#include "vcl/app/Forms.h"
#include "vcl/app/OpenDesktop.h"
#include "vcl/app/SdlPresenterFactory.h"
#include "vcl/app/SignalBridge.h"
#include "x11/RootWindow.h"

#include <memory>
#include <optional>

namespace {

// Ends the forms before the display driver they were made with goes, however Run ends.
struct TFormsShutdown {
    TFormsShutdown() = default;
    TFormsShutdown(const TFormsShutdown&) = delete;
    TFormsShutdown& operator=(const TFormsShutdown&) = delete;
    ~TFormsShutdown() {
        // The saver has ended (or never started); what follows only tidies up, and a
        // daemon's SIGTERM arriving now must not kill the process by the signal instead.
        TSignalBridge::EndAtOnceFromNowOn();
        Application.Shutdown();
    }
};

} // namespace

void RunSaverMode(IWin32& win32, const TSaverOptions& options, std::optional<HWND> targetWindow,
                  const TSaverServer& server) {
    const bool wayland = !targetWindow && server.Choice.Server == TDisplayServer::Wayland;
    // From here a signal ends the saver through its close handler; one that came before ends
    // it now, before anything is started.
    TSignalBridge::EndAtOnceWith(nullptr);
    if (TSignalBridge::RequestPending()) return;

    // A second standalone saver on a display where one already runs ends at once: the
    // first holds the keyboard, and two would fight over it. A wallpaper holds nothing, so
    // a saver runs over it.
    std::unique_ptr<ISaverClaim> claim;
    std::unique_ptr<ISaverClaim> fallbackClaim; // X11's, where the compositor did not answer
    if (!targetWindow && !options.Wallpaper) {
        claim = ClaimSaverSession(wayland ? TDisplayServer::Wayland : TDisplayServer::X11,
                                  server.WaylandLockPath);
        if (!claim->Held()) return;
    }

    TSdlPresenterFactory presenters(Application, options.Fit == TSaverFit::Fill
                                                     ? TFrameFitMode::Fill
                                                     : TFrameFitMode::Letterbox);
    TSoftwareDisplayDriver displayDriver(presenters);
    TFormsShutdown formsShutdown;

    if (wayland) Application.SetDisplayServer(server.Choice);
    Application.Initialize();
    // On X11 (also where a compositor did not answer) the wallpaper is the root window.
    if (options.Wallpaper && !targetWindow && Application.DisplayServer() == TDisplayServer::X11)
        targetWindow = RootWindowOfDisplay();
    Application.SetTargetWindow(targetWindow);
    Application.SetWallpaper(options.Wallpaper);
    Application.SetOutputName(server.OutputName);
    if (TSignalBridge::RequestPending()) return; // before the form takes the display
    // A compositor that did not answer left the saver on X11: it claims that display too.
    if (!options.Wallpaper && wayland && Application.DisplayServer() == TDisplayServer::X11) {
        fallbackClaim = ClaimSaverSession(TDisplayServer::X11, std::nullopt);
        if (!fallbackClaim->Held()) return;
    }
    Application.CreateForm<TForm1>(win32, displayDriver,
                                   TSaverRunOptions{options.Settings, options.ShowFrameRate});
    Application.Run();
}
