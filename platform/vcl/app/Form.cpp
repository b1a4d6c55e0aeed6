#include "vcl/app/Form.h"

#include "vcl/app/Application.h"
#include "vcl/app/FormWindow.h"
#include "vcl/app/SysWmEvents.h"

#include <SDL.h>

#include <cstdio>

TForm::TForm() = default;

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    FCaption = caption;
    for (const auto& window : FWindows)
        if (!window->Foreign()) SDL_SetWindowTitle(window->Sdl(), caption.c_str());
}

void TForm::CreateWindows() {
    if (FWindowsTried) return;
    FWindowsTried = true;
    if (!Application.VideoAvailable()) return;
    std::string error;
    if (const auto foreign = Application.TargetWindow()) {
        if (auto window = TFormWindow::Adopt(*foreign, error)) {
            FForeign = true;
            FWindows.push_back(std::move(window));
            EnableSysWmEvents(); // the daemon destroying its window must reach us
        } else {
            // The form has no window now, so the display start fails without a word of its
            // own: this is the one line that says why.
            std::fprintf(stderr, "ostrelle: cannot draw in the window 0x%lx: %s\n",
                         static_cast<unsigned long>(*foreign), error.c_str());
        }
    } else {
        FWindows = TFormWindow::CoverDisplays(FCaption, error);
    }
    for (const auto& window : FWindows) FSdlWindows.push_back(window->Sdl());
    ApplyKeyboardGrab(Application.KeyboardGrab());
}

HWND TForm::Handle() {
    CreateWindows();
    return FWindows.empty() ? 0 : FWindows.front()->Native();
}

bool TForm::HandleAllocated() const { return !FWindows.empty(); }

const std::vector<SDL_Window*>& TForm::SdlWindows() {
    CreateWindows();
    return FSdlWindows;
}

bool TForm::OwnsWindow(HWND window) const {
    if (window == 0) return false;
    for (const auto& w : FWindows)
        if (w->Native() == window) return true;
    return false;
}

bool TForm::OwnsSdlWindowId(uint32_t sdlWindowId) const {
    if (sdlWindowId == 0) return false;
    for (const auto& w : FWindows)
        if (SDL_GetWindowID(w->Sdl()) == sdlWindowId) return true;
    return false;
}

void TForm::Show() {
    CreateWindows();
    FVisible = true;
    if (FForeign) return; // the daemon maps its own window
    for (const auto& w : FWindows) SDL_ShowWindow(w->Sdl());
    if (!FWindows.empty()) {
        SDL_RaiseWindow(FWindows.front()->Sdl());
        // Keys must reach us even where no window manager hands out the focus.
        SDL_SetWindowInputFocus(FWindows.front()->Sdl());
        ApplyKeyboardGrab(Application.KeyboardGrab()); // a grab needs a mapped window
    }
}

void TForm::Hide() {
    FVisible = false;
    if (FForeign) return;
    for (const auto& w : FWindows) SDL_HideWindow(w->Sdl());
}

void TForm::Close() {
    TCloseAction action = caHide;
    FormClose(action);
    if (action == caNone) return;
    if (Application.MainForm() == this)
        Application.Terminate();
    else
        Hide();
}

void TForm::DispatchKeyDown(WORD key, TShiftState shift) { FormKeyDown(key, shift); }

void TForm::DispatchWindowLost() {
    if (OnWindowLost) OnWindowLost();
    Close();
}

void TForm::DispatchDisplaysChanged() {
    if (FForeign || !FWindowsTried) return;
    if (OnWindowsReplacing) OnWindowsReplacing();
    FSdlWindows.clear();
    FWindows.clear();
    FWindowsTried = false;
    CreateWindows();
    if (FVisible) Show();
    if (OnWindowsReplaced) OnWindowsReplaced(FSdlWindows);
}

void TForm::ApplyKeyboardGrab(bool grab) {
    if (FForeign || FWindows.empty()) return; // the daemon that owns the window owns the keyboard
    // One grab serves every window of ours: keys reach the first, and any key ends the saver.
    FWindows.front()->HoldKeyboard(grab);
}
