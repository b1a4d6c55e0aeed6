#pragma once
// Presenters for the application's forms: a flipped frame goes to the SDL windows of the
// form that owns the window handed to the display.

#include "Presenter.h"

class SdlPresenterFactory : public IPresenterFactory {
public:
    std::string DisplayUnavailableReason() override;
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;
};
