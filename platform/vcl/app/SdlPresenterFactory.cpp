#include "vcl/app/SdlPresenterFactory.h"

#include "ddraw/sdl/SdlPresenter.h"
#include "vcl/app/Application.h"
#include "vcl/app/Desktop.h"

#include <cstdio>

namespace {

class TFormPresenter;

// The presenter for the form's windows, wherever they are; null, with error set, when the
// form has none.
std::unique_ptr<TSdlPresenter> PresenterFor(TForm& form, std::string& error, TSdlPresentPath path) {
    IDesktopWindows* windows = form.Windows();
    if (!windows || windows->Empty()) {
        error = "the form has no window to present on";
        return nullptr;
    }
    return windows->CreatePresenter(error, path);
}

// Shared by the form's hooks and the presenter handed out: whichever of the two goes first,
// the other never reaches a dead object.
struct TFormLink {
    TFormPresenter* Presenter = nullptr;
};

// The presenter of one form. When the form's windows change with the monitors, the SDL
// presenter of the old set goes before any of its windows does (SDL2 cannot free a renderer
// once its window is gone) and a new one takes the new set, the way chosen first.
class TFormPresenter : public IPresenter {
public:
    TFormPresenter(TForm& form, std::unique_ptr<TSdlPresenter> presenter, TFrameFitMode fit,
                   std::shared_ptr<TFormLink> link)
        : FForm(form), FPresenter(std::move(presenter)), FPath(FPresenter->Path()), FFit(fit),
          FLink(std::move(link)) {
        FLink->Presenter = this;
    }
    ~TFormPresenter() override { FLink->Presenter = nullptr; }

    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override {
        if (FLost) return false;
        return !FPresenter || FPresenter->Present(frame, ramp); // no window for a while
    }
    bool IsLost() override { return FLost || (FPresenter && FPresenter->IsLost()); }
    // The form goes after its display, and with it this presenter.
    bool WantsFrame() override {
        if (IsLost()) return true; // the next tick must find it and end the saver
        return !FPresenter || FPresenter->WantsFrame();
    }

    void MarkLost() { FLost = true; }
    void RedrawWhole() {
        if (FPresenter) FPresenter->RedrawWhole();
    }
    void LetGoOfWindows() { FPresenter.reset(); }
    void TakeWindows(TForm& form) {
        FPresenter.reset();
        if (!form.HandleAllocated()) return;
        std::string error;
        FPresenter = PresenterFor(form, error, FPath);
        if (!FPresenter) {
            std::fprintf(stderr, "ostrelle: cannot show the display on the monitors: %s\n",
                         error.c_str());
            return;
        }
        FPresenter->SetFitMode(FFit);
    }

private:
    TForm& FForm;
    std::unique_ptr<TSdlPresenter> FPresenter;
    TSdlPresentPath FPath;
    TFrameFitMode FFit;
    bool FLost = false;
    std::shared_ptr<TFormLink> FLink;
};

} // namespace

std::string TSdlPresenterFactory::DisplayUnavailableReason() {
    return FApplication.Desktop().UnavailableReason();
}

std::unique_ptr<IPresenter> TSdlPresenterFactory::CreatePresenter(HWND window, std::string& error) {
    TForm* form = FApplication.FindForm(window);
    if (!form) {
        char text[80];
        std::snprintf(text, sizeof text, "window 0x%lx is not one of ours",
                      static_cast<unsigned long>(window));
        error = text;
        return nullptr;
    }
    auto sdl = PresenterFor(*form, error, TSdlPresentPath::Automatic);
    if (!sdl) return nullptr;
    sdl->SetFitMode(FFit);
    auto link = std::make_shared<TFormLink>();
    auto presenter = std::make_unique<TFormPresenter>(*form, std::move(sdl), FFit, link);
    // Whatever else listened keeps listening.
    form->OnWindowLost = [link, previous = std::move(form->OnWindowLost)] {
        if (link->Presenter) link->Presenter->MarkLost();
        if (previous) previous();
    };
    form->OnWindowExposed = [link, previous = std::move(form->OnWindowExposed)] {
        if (link->Presenter) link->Presenter->RedrawWhole();
        if (previous) previous();
    };
    form->OnWindowsChanging = [link, previous = std::move(form->OnWindowsChanging)] {
        if (link->Presenter) link->Presenter->LetGoOfWindows();
        if (previous) previous();
    };
    form->PresenterWantsFrame = [link] {
        return !link->Presenter || link->Presenter->WantsFrame();
    };
    form->OnWindowsChanged = [link, form, previous = std::move(form->OnWindowsChanged)] {
        if (link->Presenter) link->Presenter->TakeWindows(*form);
        if (previous) previous();
    };
    return presenter;
}
