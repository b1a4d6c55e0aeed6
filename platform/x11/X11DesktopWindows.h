#pragma once
// A form's windows on X11: one per monitor of every screen, following RandR's changes, or one
// adopted window (a daemon's, or the root window a wallpaper draws in); SDL windows all
// (FormWindow), shown by SDL's renderer or ours.

#include "vcl/app/Desktop.h"
#include "x11/FormWindow.h"
#include "x11/MonitorWatch.h"
#include "x11/RootWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class TX11Desktop;
struct TSightChange;

class TX11DesktopWindows final : public IDesktopWindows {
public:
    TX11DesktopWindows(TX11Desktop& desktop, const TCoverRequest& request);
    ~TX11DesktopWindows() override;

    HWND Handle() const override;
    bool Empty() const override { return FWindows.empty(); }
    bool Owns(HWND window) const override;
    bool Foreign() const override { return FForeign; }
    const std::vector<SDL_Window*>& SdlWindows() const override { return FSdlWindows; }
    void SetTitle(const std::string& title) override;
    void Show(bool holdKeyboard) override;
    void Hide() override;
    void HoldKeyboard(bool hold) override;
    bool Closed() const override { return false; } // SDL tells of a close as an event
    void FollowOutputs(bool visible, bool holdKeyboard, const TWindowsChangeHooks& hooks) override;
    std::unique_ptr<TSdlPresenter> CreatePresenter(std::string& error,
                                                   TSdlPresentPath path) override;

    // For the desktop's dispatch.
    HWND HandleOfSdlWindow(uint32_t sdlWindowId) const;
    void NoteSight(const TSightChange& change);

private:
    void RefreshSdlWindows();
    void FocusFirstWindow();
    // The monitors' power, read at most every half second.
    bool MonitorsOff();
    bool WindowSeen(const TFormWindow& window);

    TX11Desktop& FDesktop;
    std::string FCaption;
    // Declared before the windows it makes, so that it goes after them.
    std::unique_ptr<TMonitorWatch> FMonitors;
    // Windows of monitors that went while SDL listed no display, unmapped.
    std::vector<std::unique_ptr<TFormWindow>> FRetired;
    std::vector<std::unique_ptr<TFormWindow>> FWindows;
    std::vector<SDL_Window*> FSdlWindows;
    bool FForeign = false;
    bool FMonitorsOff = false; // DPMS, read at most every half second
    uint32_t FDpmsReadAt = 0;
    bool FDpmsRead = false;
    // As the wallpaper in the root windows, one for each.
    std::vector<std::unique_ptr<TRootWatch>> FRootWatches;
};
