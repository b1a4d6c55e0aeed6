#pragma once
// The operating-system calls on Linux: message boxes and the cursor through SDL and the
// application's forms, the sound through libmpg123 and SDL audio, foreign windows through
// Xlib, libraries through dlopen, links through xdg-open.

#include "win32/CursorCount.h"
#include "win32/RunningClock.h"
#include "win32/SaverFlag.h"
#include "win32/SoundLock.h"
#include "win32/SoundPlayer.h"
#include "win32/Win32.h"
#include "win32/WindowApplication.h"
#include "win32/XWindowQuery.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TLinuxWin32 : public IWin32, private ISdlWork {
public:
    // The bytes of a resource by name and type; FindResourceData unless a test passes its own.
    using TResourceLookup = std::function<std::optional<std::span<const uint8_t>>(
        std::string_view name, std::string_view type)>;

    struct TOptions {
        // The install's folder for helper libraries, searched after the executable's own.
        std::string LibraryDir;
        TResourceLookup FindResource;
        // The file whose lock the one playing process of the user holds; a sound only starts
        // with the lock, so "" (no place for it) means no sound. Unset: no other process is
        // asked (a test's own sound).
        std::optional<std::string> SoundLockPath;
    };

    // The application's windows are the ones message boxes, the cursor and the keyboard
    // grab act on.
    explicit TLinuxWin32(IWindowApplication& application, TOptions options = {});
    ~TLinuxWin32() override;

    // Whether the id names an existing X11 window: the preview's bound on its wait.
    bool WindowExists(HWND window);
    // Whether an X server answers, where window ids could name anything.
    bool XDisplayAvailable() { return FWindows.Connected(); }

    int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) override;
    int ShowCursor(BOOL show) override;
    BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni) override;
    BOOL IsWindowVisible(HWND window) override;
    HDC GetDC(HWND window) override;
    int ReleaseDC(HWND window, HDC dc) override;
    BOOL PlaySoundA(const char* name, HMODULE module, DWORD flags) override;
    DWORD timeGetTime() override;
    void GetLocalTime(SYSTEMTIME* time) override;
    BOOL GetVersionExA(OSVERSIONINFOA* info) override;
    HMODULE LoadLibraryA(const char* name) override;
    FARPROC GetProcAddress(HMODULE module, const char* name) override;
    BOOL FreeLibrary(HMODULE module) override;
    HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file,
                            const char* parameters, const char* directory,
                            int showCommand) override;

private:
    // A WAVE resource, read once and kept, as a source to play: PCM kept decoded, MPEG
    // audio kept as its stream and decoded as it plays.
    std::unique_ptr<ISoundSource> SoundResource(const std::string& name);
    // Whether this process may start the sound: the lock, where one is asked for, is ours.
    bool MayPlaySound();
    // Stops the sound and lets the lock go; the device goes on closing beside the caller.
    void StopSound();
    // The application stops SDL: the sound device's close has ended first.
    void FinishBeforeSdlStops() override { FSound.Finish(); }

    IWindowApplication& FApplication;
    TOptions FOptions;
    TCursorCount FCursor;
    TSaverFlag FSaverFlag;
    TRunningClock FRunningClock; // timeGetTime: stopped time does not count
    TXWindowQuery FWindows;
    std::unique_ptr<TSoundLock> FSoundLock; // while the sound plays, when a lock path is set
    TSoundPlayer FSound;                    // declared after the lock: stops before it goes
    struct TKeptSound {
        std::shared_ptr<const TPcmSound> Pcm;
        std::shared_ptr<const TMpegWave> Mpeg;
    };
    std::map<std::string, TKeptSound> FKeptSounds; // by upper-case name
};
