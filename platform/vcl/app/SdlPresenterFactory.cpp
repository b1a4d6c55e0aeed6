#include "vcl/app/SdlPresenterFactory.h"

#include "ddraw/sdl/SdlPresenter.h"
#include "vcl/app/Application.h"

#include <SDL.h>

#include <cstdio>

namespace {

// Shared by the form's window-lost hook and the presenter handed out: whichever of the two
// goes first, the other never reaches a dead object.
struct TLostLink {
    TSdlPresenter* Presenter = nullptr;
};

class TFormPresenter : public IPresenter {
public:
    TFormPresenter(std::unique_ptr<TSdlPresenter> presenter, std::shared_ptr<TLostLink> link)
        : FPresenter(std::move(presenter)), FLink(std::move(link)) {
        FLink->Presenter = FPresenter.get();
    }
    ~TFormPresenter() override { FLink->Presenter = nullptr; }

    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override {
        return FPresenter->Present(frame, ramp);
    }
    bool IsLost() override { return FPresenter->IsLost(); }

private:
    std::unique_ptr<TSdlPresenter> FPresenter;
    std::shared_ptr<TLostLink> FLink;
};

} // namespace

std::string TSdlPresenterFactory::DisplayUnavailableReason() {
    if (!FApplication.VideoAvailable() || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        const std::string& reason = FApplication.VideoError();
        return reason.empty() ? std::string("no display") : reason;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        const char* error = SDL_GetError();
        return std::string("no display found") + (error && *error ? std::string(": ") + error : "");
    }
    return {};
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
    const std::vector<SDL_Window*>& windows = form->SdlWindows();
    if (windows.empty()) {
        error = "the form has no window to present on";
        return nullptr;
    }
    auto sdl = TSdlPresenter::Create(windows, error);
    if (!sdl) return nullptr;
    sdl->SetFitMode(FFit);
    auto link = std::make_shared<TLostLink>();
    auto presenter = std::make_unique<TFormPresenter>(std::move(sdl), link);
    // Whatever else listened keeps listening.
    form->OnWindowLost = [link, previous = std::move(form->OnWindowLost)] {
        if (link->Presenter) link->Presenter->MarkLost();
        if (previous) previous();
    };
    form->OnWindowExposed = [link, previous = std::move(form->OnWindowExposed)] {
        if (link->Presenter) link->Presenter->RedrawWhole();
        if (previous) previous();
    };
    form->OnWindowsReplacing = [link, previous = std::move(form->OnWindowsReplacing)] {
        if (link->Presenter) link->Presenter->ReleaseWindows();
        if (previous) previous();
    };
    form->OnWindowsReplaced = [link, previous = std::move(form->OnWindowsReplaced)](
                                  const std::vector<SDL_Window*>& replaced) {
        if (link->Presenter) link->Presenter->AdoptWindows(replaced);
        if (previous) previous(replaced);
    };
    return presenter;
}
