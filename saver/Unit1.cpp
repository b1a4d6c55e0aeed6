#include "saver/Unit1.h"

#include "resources/Resources.h"
#include "vcl/app/Forms.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Jpeg.h"

#include <chrono>
#include <ctime>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr const char* SaverCaption = "Screen saver";

void LoadPictureResource(TImage& image, const char* name) {
    // A picture that is missing or cannot be read leaves the image empty; its surface then
    // cannot be made and start-up reports that picture by name.
    auto data = FindResourceData(name, "FORMPICTURE");
    if (!data) return;
    try {
        image.Picture.LoadFromResource(*data);
    } catch (const Exception&) {
        image.Picture.Clear();
    }
}

// Checks on a thread of its own that a JPEG picture decodes; nothing when it is no JPEG or no
// thread can be had. A picture that fails here stays unchecked, so that its load checks it
// again and fails the start exactly as it would have.
std::future<void> CheckAside(TPicture& picture) {
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    if (!jpeg) return {};
    try {
        return std::async(std::launch::async, [jpeg] {
            try {
                jpeg->DIBNeeded();
            } catch (...) {
            }
        });
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

TForm1::TForm1(IWin32& win32, IDisplayDriver& displayDriver, TSaverRunOptions run)
    : FWin32(win32), FRun(std::move(run)), FScene(displayDriver, win32, FSettings, *this) {
    SetCaption("Ostrelle");
    Timer1.SetEnabled(false);
    Timer1.SetInterval(50);
    Timer1.OnTimer = [this] { Timer1Timer(); };
    OnFramesWanted = [this] { FramesWanted(); };
    LoadFormPictures();
}

TForm1::~TForm1() = default;

namespace {

constexpr const char* PictureResources[] = {"TForm1.Image_ground", "TForm1.Image_sea",
                                            "TForm1.Image_stone", "TForm1.Image_bird",
                                            "TForm1.Image_birdsmall"};

} // namespace

void TForm1::LoadFormPictures() {
    TImage* images[] = {&Image_ground, &Image_sea, &Image_stone, &Image_bird, &Image_birdsmall};
    for (size_t i = 0; i < std::size(images); ++i)
        LoadPictureResource(*images[i], PictureResources[i]);
}

void TForm1::ReleasePictureResources() {
    // Drawn into their surfaces, the pictures' streams are read again only to draw a lost
    // surface anew; until then their pages (1.7 MB, the sea's most of it) need not be held.
    for (const char* name : PictureResources)
        if (const auto data = FindResourceData(name, "FORMPICTURE")) ReleaseResourcePages(*data);
}

void TForm1::StartUpFailed(const char* message) {
    FWin32.MessageBoxA(Handle(), message, SaverCaption, MB_OK);
    ShutdownAndQuit();
}

bool TForm1::PictureLoaded(bool loaded, const char* failure) {
    if (!loaded) StartUpFailed(failure);
    return loaded;
}

// Stops at the first failure, so one message at most appears, and by then PictureLoaded has
// already shut the saver down. Each colour key is set after its load because the surface must
// exist first; sky and sea get none.
bool TForm1::LoadPictures() {
    TSaverDisplay& display = Display();
    if (!PictureLoaded(display.LoadJpegSurface(TPictureSlot::Sky, Image_ground.Picture),
                       "Load ground image FAILED"))
        return false;
    if (!PictureLoaded(display.LoadJpegSurface(TPictureSlot::Sea, Image_sea.Picture),
                       "Load sea image FAILED"))
        return false;
    if (!PictureLoaded(display.LoadBitmapSurface(TPictureSlot::Stone, Image_stone.Picture),
                       "Load Stone image FAILED"))
        return false;
    SetSurfaceColorKey(display.StoneSurface(), CLR_INVALID);
    if (!PictureLoaded(display.LoadBitmapSurface(TPictureSlot::Gull, Image_bird.Picture),
                       "Load bird image FAILED"))
        return false;
    SetSurfaceColorKey(display.GullSurface(), CLR_INVALID);
    if (!PictureLoaded(display.LoadBitmapSurface(TPictureSlot::SmallGull, Image_birdsmall.Picture),
                       "Load birdsm image FAILED"))
        return false;
    SetSurfaceColorKey(display.SmallGullSurface(), CLR_INVALID);
    return true;
}

void TForm1::FormCreate() {
    // The sea strip's check that it decodes (about 10 ms) runs beside the display's start.
    std::future<void> seaChecked = CheckAside(Image_sea.Picture);
    LoadSettings(FSettings);
    ApplySettingOverrides(FRun.Settings, FSettings);
    FScene.SetShowFrameRate(FRun.ShowFrameRate);
    if (!Display().InitDisplay()) return;
    if (seaChecked.valid()) seaChecked.wait();
    if (!LoadPictures()) return;
    ReleasePictureResources();
    Display().FillFlipChain(Display().SkySurface());

    FScene.StartScene(static_cast<uint32_t>(std::time(nullptr)));
    FScene.StartGamma();

    DWORD previousState = 0;
    FWin32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previousState, 0);

    FScene.StartTickState();
    Timer1.SetEnabled(true);
    // The first frame as soon as the start-up is done, the next ones a period apart.
    Timer1.TickNow();
    StartSound();
    FWin32.ShowCursor(FALSE);
}

bool TForm1::WaitForEvents() {
    Application.ProcessMessages();
    // A tick is at most 50 ms away; sleeping briefly keeps the wait from spinning a core.
    if (!FShutDown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read after the messages are processed, since a tick among them may have shut the saver down.
    return !FShutDown;
}

void TForm1::FormKeyDown(WORD& /*key*/, TShiftState /*shift*/) {
    if (FShutDown) {
        // Already shut down (a lost display or a stall ended it): nothing to wait for.
        Application.Terminate();
        return;
    }
    // A second key while the first one's check is under way belongs to that check.
    if (FKeyHandlerRunning) return;
    FKeyHandlerRunning = true;
    // Clears the flag on every way out, including the early returns from the waits; left set, it
    // would make later keys be ignored.
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FKeyHandlerRunning};

    // An even number of flips puts the buffer that was in front at start-up in front again.
    while (FScene.TickCount() % 2 != 0)
        if (!WaitForEvents()) return;
    while (FScene.TickBusy())
        if (!WaitForEvents()) return;
    // Stopped only after both waits, so the count stays even while the password is asked for.
    if (Timer1.Enabled()) Timer1.SetEnabled(false);
    FWin32.ShowCursor(TRUE);
    while (!FWin32.IsWindowVisible(Handle()))
        if (!WaitForEvents()) return;

    if (VerifySaverPassword(Handle())) {
        ShutdownSaver();
        Application.Terminate();
        return;
    }
    // The time spent in the password dialog is not a stalled tick.
    FScene.RestartWatchdog();
    // Reached only when the password was refused: the saver carries on from where it stopped, with
    // the cursor hidden again.
    if (!Timer1.Enabled()) Timer1.SetEnabled(true);
    FWin32.ShowCursor(FALSE);
}

void TForm1::FormClose(TCloseAction& /*action*/) { ShutdownSaver(); }

void TForm1::Timer1Timer() {
    FScene.Timer1Timer();
    if (FShutDown) return;
    // Nothing of the saver can be seen: no tick until a frame is wanted again, and no sea
    // sound either (its device wakes a hundred times a second), so a saver on covered or
    // powered-off screens costs (next to) nothing.
    if (FScene.FramesPaused()) {
        Timer1.SetEnabled(false);
        PauseSound();
        AwaitFramesWanted();
    } else if (FSoundPaused) {
        FSoundPaused = false;
        StartSound();
    }
}

void TForm1::StartSound() {
    if (FSettings.SoundEnabled && !FSoundPaused)
        FWin32.PlaySoundA("SoundName", nullptr, SND_RESOURCE | SND_LOOP | SND_ASYNC);
}

void TForm1::PauseSound() {
    if (!FSettings.SoundEnabled || FSoundPaused) return;
    FSoundPaused = true;
    FWin32.PlaySoundA(nullptr, nullptr, 0);
}

void TForm1::FramesWanted() {
    // The key handler stops the timer itself and then owns it.
    if (FShutDown || FKeyHandlerRunning || Timer1.Enabled()) return;
    Timer1.SetEnabled(true);
    Timer1Timer(); // at once: the scene goes on where it was
}

// Answers true wherever there is nothing to ask: on the NT platform, without the library, or
// without its entry point. Only a zero from the library's own check refuses.
bool TForm1::VerifySaverPassword(HWND window) {
    OSVERSIONINFOA version;
    // The size must be filled in before the call, which uses it to recognise the structure.
    version.dwOSVersionInfoSize = OSVERSIONINFOA_SIZE;
    FWin32.GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return true;

    HMODULE library = FWin32.LoadLibraryA("PASSWORD.CPL");
    if (!library) return true;
    auto verify =
        reinterpret_cast<BOOL (*)(HWND)>(FWin32.GetProcAddress(library, "VerifyScreenSavePwd"));
    if (!verify) {
        FWin32.FreeLibrary(library);
        return true;
    }
    const bool passed = verify(window) != 0;
    // Freed only after verify has returned, because the function's code lives in the library.
    FWin32.FreeLibrary(library);
    return passed;
}

void TForm1::ShutdownSaver() {
    // The test lets shutdown run after a start-up that never got a DirectDraw object.
    if (Display().DirectDraw()) Display().ReleaseDisplayObjects();
    if (Timer1.Enabled()) Timer1.SetEnabled(false);
    // A null name stops the looping sound that FormCreate started.
    if (FSettings.SoundEnabled) FWin32.PlaySoundA(nullptr, nullptr, 0);
    DWORD previousState = 0;
    FWin32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previousState, 0);
    FWin32.ShowCursor(TRUE);
    // Ends a wait in progress in FormKeyDown and makes any later key just terminate the
    // application.
    FShutDown = true;
}

void TForm1::ShutdownAndQuit() {
    ShutdownSaver();
    Application.Terminate();
}
