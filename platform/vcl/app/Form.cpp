/*
 * Makes a form's windows on first need and passes caption, visibility and keyboard grab on to
 * them. Handle, Windows, SdlWindows and Show create them through CreateWindows; the other methods
 * work only on windows that already exist. Without any, the form still keeps its caption and
 * visible flag.
 */
#include "vcl/app/Form.h"

#include "vcl/app/Application.h"
#include "vcl/app/Desktop.h"

namespace {

const std::vector<SDL_Window*> NoSdlWindows;

} // namespace

TForm::TForm() = default;

// Defined here because the unique_ptr needs IDesktopWindows complete to delete it; the header only
// declares it.
TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    FCaption = caption;
    if (FWindows) FWindows->SetTitle(caption);
}

void TForm::CreateWindows() {
    if (FWindowsTried) return;
    // Set before the attempt, so one that fails is not repeated: a form asked for its handle
    // before the desktop has video stays without windows.
    FWindowsTried = true;
    if (!Application.VideoAvailable()) return;
    FWindows = Application.Desktop().Cover(
        {FCaption, Application.TargetWindow(), Application.Wallpaper(), Application.OutputName()});
    if (FWindows) FWindows->HoldKeyboard(Application.KeyboardGrab());
}

void TForm::FollowFramesWanted() {
    if (!FFramesAwaited || !OnFramesWanted) return;
    if (PresenterWantsFrame && !PresenterWantsFrame()) return;
    // Cleared before the call, so the handler can await the next frame by calling
    // AwaitFramesWanted again.
    FFramesAwaited = false;
    OnFramesWanted();
}

void TForm::FollowMonitors() {
    if (!FWindows) return;
    // The hooks as they are when the change comes: a presenter made later sets its own.
    const TWindowsChangeHooks hooks{[this] {
                                        if (OnWindowsChanging) OnWindowsChanging();
                                    },
                                    [this] {
                                        if (OnWindowsChanged) OnWindowsChanged();
                                    },
                                    [this] { DispatchWindowExposed(); }};
    FWindows->FollowOutputs(FVisible, Application.KeyboardGrab(), hooks);
}

HWND TForm::Handle() {
    CreateWindows();
    return FWindows ? FWindows->Handle() : 0;
}

bool TForm::HandleAllocated() const { return FWindows && !FWindows->Empty(); }

IDesktopWindows* TForm::Windows() {
    CreateWindows();
    return FWindows.get();
}

const std::vector<SDL_Window*>& TForm::SdlWindows() {
    CreateWindows();
    return FWindows ? FWindows->SdlWindows() : NoSdlWindows;
}

bool TForm::IsForeignWindow() const { return FWindows && FWindows->Foreign(); }

bool TForm::OwnsWindow(HWND window) const {
    return window != 0 && FWindows && FWindows->Owns(window);
}

void TForm::Show() {
    CreateWindows();
    FVisible = true;
    if (FWindows) FWindows->Show(Application.KeyboardGrab());
}

void TForm::Hide() {
    FVisible = false;
    if (FWindows) FWindows->Hide();
}

void TForm::Close() {
    // A FormClose that leaves the action alone hides the form; caFree and caMinimize are treated
    // like caHide.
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
    // Runs even when FormClose then answers caNone.
    if (OnWindowLost) OnWindowLost();
    Close();
}

void TForm::ApplyKeyboardGrab(bool grab) {
    if (FWindows) FWindows->HoldKeyboard(grab);
}
