#pragma once
// Presenters for the application's forms: a flipped frame goes to the SDL windows of the
// form that owns the window handed to the display.

#include "FrameFit.h"
#include "Presenter.h"

class SdlPresenterFactory : public IPresenterFactory {
public:
    explicit SdlPresenterFactory(TFrameFitMode fit = TFrameFitMode::Letterbox) : FFit(fit) {}
    std::string DisplayUnavailableReason() override;
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;

private:
    TFrameFitMode FFit;
};
