#pragma once
// The presenters for the Setup dialog's display driver. The dialog only asks the driver for
// its capabilities and never flips a frame, so this factory answers whether there is a
// screen and makes no presenter.

#include "ddraw/Presenter.h"

class TProbePresenterFactory final : public IPresenterFactory {
public:
    // Empty while Qt has a primary screen.
    std::string DisplayUnavailableReason() override;
    // Always null, with error saying why.
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;
};
