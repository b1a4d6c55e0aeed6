#pragma once
// The saver window: start-up in its fixed order, the key that ends it (after the password
// check), the close handler and the orderly shutdown that every way out runs. It owns its
// settings and its scene (which owns the display), and is the host they call back to.

#include "display/SaverHost.h"
#include "scene/SaverScene.h"
#include "settings/SaverSettings.h"
#include "settings/SettingOverrides.h"
#include "vcl/app/Forms.h"
#include "vcl/graphics/Graphics.h"
#include "win32/Win32.h"

// What the command line asks of this run beyond the stored settings.
struct TSaverRunOptions {
    TSettingOverrides Settings; // laid over the loaded settings, never stored
    bool ShowFrameRate = false;
};

class TForm1 : public TForm, private ISaverHost {
public:
    TForm1(IWin32& win32, IDisplayDriver& displayDriver, TSaverRunOptions run = {});
    ~TForm1() override;

    // The scene pictures the form carries, and the frame timer.
    TImage Image_ground;
    TImage Image_sea;
    TImage Image_stone;
    TImage Image_bird;
    TImage Image_birdsmall;
    TTimer Timer1;

    void FormCreate() override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormClose(TCloseAction& action) override;
    // The frame timer's event: one frame tick of the scene.
    void Timer1Timer();

    bool VerifySaverPassword(HWND window);
    void ShutdownSaver();
    void ShutdownAndQuit() override;

    bool IsShutDown() const { return FShutDown; }
    const SaverSettings& Settings() const { return FSettings; }
    const TSaverScene& Scene() const { return FScene; }

private:
    HWND DisplayWindowHandle() override { return Handle(); }
    TSaverDisplay& Display() { return FScene.Display(); }

    void LoadFormPictures();
    void ReleasePictureResources();
    bool LoadPictures();
    // Passes a load's result on; a false one first runs the start-up failure with its
    // message (the display keeps a surface made without its picture all the same).
    bool PictureLoaded(bool loaded, const char* failure);
    void StartUpFailed(const char* message);
    // Lets events run while the key handler waits; false once the saver has shut down,
    // since then no tick will ever come to end the wait.
    bool WaitForEvents();
    // A frame can be seen again after a pause: the frame timer runs again.
    void FramesWanted();
    void StartSound();
    void PauseSound();

    IWin32& FWin32;
    TSaverRunOptions FRun;
    SaverSettings FSettings{};
    TSaverScene FScene;
    bool FShutDown = false;
    bool FKeyHandlerRunning = false;
    // The sea sound is stopped while nothing of the saver can be seen.
    bool FSoundPaused = false;
};
