#pragma once
// The saver window: start-up in its fixed order, the key that ends it (after the password
// check), the close handler and the orderly shutdown that every way out runs.

#include "Forms.h"
#include "Graphics.h"
#include "SaverScene.h"
#include "SettingOverrides.h"
#include "Win32.h"

// What the command line asks of this run beyond the stored settings.
struct TSaverRunOptions {
    TSettingOverrides Settings; // laid over the loaded settings, never stored
    bool ShowFrameRate = false;
};

class TForm1 : public TForm, public TSaverScene {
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

    bool VerifySaverPassword(HWND window);
    void ShutdownSaver();
    void ShutdownAndQuit() override;
    HWND DisplayWindowHandle() override { return Handle(); }

    bool IsShutDown() const { return FShutDown; }

private:
    void LoadFormPictures();
    bool LoadPictures();
    // The loaded surface into its field; false, after the start-up failure, when the
    // picture is not in it.
    bool KeepPicture(TComPtr<IDirectDrawSurface>& field, TPictureSurface loaded,
                     const char* failure);
    void StartUpFailed(const char* message);
    // Lets events run while the key handler waits; false once the saver has shut down,
    // since then no tick will ever come to end the wait.
    bool WaitForEvents();

    TSaverRunOptions FRun;
    bool FShutDown = false;
    bool FKeyHandlerRunning = false;
};
