#pragma once
// Presenters for the application's forms: a flipped frame goes to the SDL windows of the
// form that owns the window handed to the display.

#include "ddraw/Presenter.h"
#include "ddraw/pixels/FrameFit.h"

class TApplication;

class TSdlPresenterFactory : public IPresenterFactory {
public:
    // The presenters show the frames in the windows of the application's forms.
    explicit TSdlPresenterFactory(TApplication& application,
                                  TFrameFitMode fit = TFrameFitMode::Letterbox)
        : FApplication(application), FFit(fit) {}
    std::string DisplayUnavailableReason() override;
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;

private:
    TApplication& FApplication;
    TFrameFitMode FFit;
};
