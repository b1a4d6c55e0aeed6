#pragma once
// A form's windows on Wayland, one per output of our own client: a full-screen toplevel, or a
// layer surface (a wallpaper on the background layer; the saver on the overlay layer where the
// compositor offers no xdg-shell, a locker's nested one). Made anew when an output goes (only a
// window made now is sure to come full screen on the shown workspace), the old ones kept until
// the new ones are on screen.

#include "vcl/app/Desktop.h"

#include <cstdint>
#include <memory>
#include <vector>

class IWaylandWindow;
class TWaylandDesktop;
struct TWaylandOutput;

class TWaylandDesktopWindows final : public IDesktopWindows {
public:
    TWaylandDesktopWindows(TWaylandDesktop& desktop, const TCoverRequest& request);
    ~TWaylandDesktopWindows() override;

    HWND Handle() const override;
    bool Empty() const override { return FWindows.empty(); }
    bool Owns(HWND window) const override;
    bool Foreign() const override { return false; }
    const std::vector<SDL_Window*>& SdlWindows() const override { return FNoSdlWindows; }
    void SetTitle(const std::string& title) override;
    void Show(bool holdKeyboard) override;
    void Hide() override;
    void HoldKeyboard(bool hold) override;
    // The compositor's frame callbacks say it, and the presenter asks them.
    bool Closed() const override;
    void FollowOutputs(bool visible, bool holdKeyboard, const TWindowsChangeHooks& hooks) override;
    std::unique_ptr<TSdlPresenter> CreatePresenter(std::string& error,
                                                   TSdlPresentPath path) override;

private:
    void CoverOutputs();
    // The window on one output; null for an output not wanted or where none can be made.
    std::unique_ptr<IWaylandWindow> WindowOn(const TWaylandOutput& output) const;

    TWaylandDesktop& FDesktop;
    std::string FCaption;
    bool FWallpaper;
    std::string FOutputName;
    std::vector<std::unique_ptr<IWaylandWindow>> FWindows;
    // Windows of a set of outputs that changed, until the new ones are on screen.
    std::vector<std::unique_ptr<IWaylandWindow>> FRetired;
    uint32_t FRetiredAt = 0;
    uint64_t FOutputChanges = 0; // the client's count the windows were made for
    std::vector<SDL_Window*> FNoSdlWindows;
};
