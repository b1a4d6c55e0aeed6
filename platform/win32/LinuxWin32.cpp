/*
 * Answers Win32-style system calls on Linux by passing them to the application's forms, SDL, X11
 * windows and small helpers, while keeping the state that must last between calls: the cursor
 * count, the saver flag, the clock, the sound lock and the loaded sounds. Starting a sound has a
 * fixed order: check the flags, take the lock, fetch or decode the resource, then play. A refusal
 * at any of these steps stops the sound already playing and releases the lock.
 */
#include "win32/LinuxWin32.h"

#include "resources/Resources.h"
#include "win32/Clock.h"
#include "win32/Library.h"
#include "win32/RunningClock.h"
#include "win32/Spawn.h"
#include "win32/WaveSound.h"
#include "win32/XWindowDC.h"

#include <SDL.h>

#include <cctype>

#ifndef OSTRELLE_PKGLIBDIR
#define OSTRELLE_PKGLIBDIR ""
#endif

namespace {

// Changes only a to z, whatever the locale, so a resource name gives the same cache key
// everywhere.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

} // namespace

TLinuxWin32::TLinuxWin32(IWindowApplication& application, TOptions options)
    : FApplication(application), FOptions(std::move(options)) {
    if (FOptions.LibraryDir.empty()) FOptions.LibraryDir = OSTRELLE_PKGLIBDIR;
    if (!FOptions.FindResource) FOptions.FindResource = FindResourceData;
    InstallContinueNotice(); // a stop by SIGSTOP is no stall of the frame timer
    // The application keeps a reference to this object until the destructor withdraws it, so the
    // application must outlive it.
    FApplication.AddSdlWork(*this);
}

TLinuxWin32::~TLinuxWin32() { FApplication.RemoveSdlWork(*this); }

bool TLinuxWin32::WindowExists(HWND window) { return FWindows.WindowExists(window); }

int TLinuxWin32::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return FApplication.MessageBox(owner, text ? text : "", caption ? caption : "", type);
}

int TLinuxWin32::ShowCursor(BOOL show) {
    // The count changes even while SDL video is not running. Two hides from 0 give -2; one show
    // gives -1, still hidden, and only the second show, back at 0, brings the cursor back.
    const int count = FCursor.Change(show != FALSE);
    // Inside a daemon's window the daemon decides about the cursor.
    if (SDL_WasInit(SDL_INIT_VIDEO) && !FApplication.DrawsInForeignWindow())
        SDL_ShowCursor(FCursor.CursorShown() ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

// Handles a single action and refuses the others. The keyboard grab follows the flag, and value,
// which may be null, must point to a UINT that receives the flag's former state.
BOOL TLinuxWin32::SystemParametersInfoA(UINT action, UINT param, void* value, UINT) {
    if (action != SPI_SETSCREENSAVERRUNNING) return FALSE;
    const bool running = param != 0;
    const bool previous = FSaverFlag.Set(running);
    FApplication.SetKeyboardGrab(running);
    if (value) *static_cast<UINT*>(value) = previous ? TRUE : FALSE;
    return TRUE;
}

BOOL TLinuxWin32::IsWindowVisible(HWND window) {
    // An engaged optional is the application's final answer, even when it holds false; only an
    // empty one sends the question on to the X server.
    if (const auto shown = FApplication.OwnWindowShown(window)) return *shown ? TRUE : FALSE;
    return FWindows.Viewable(window) ? TRUE : FALSE;
}

// Ownership passes to the caller, who must give the DC back through ReleaseDC to have it deleted.
HDC TLinuxWin32::GetDC(HWND window) { return TXWindowDC::Open(window).release(); }

int TLinuxWin32::ReleaseDC(HWND, HDC dc) {
    // Null or a DC of another type fails the cast and is left untouched, with 0 returned.
    auto* windowDC = dynamic_cast<TXWindowDC*>(dc);
    if (!windowDC) return 0;
    windowDC->Flush();
    delete windowDC;
    return 1;
}

// The upper-case key serves the cache alone; the lookup gets the name as given. Failures are not
// kept, so a later call tries again.
std::unique_ptr<ISoundSource> TLinuxWin32::SoundResource(const std::string& name) {
    const std::string key = UpperAscii(name);
    auto it = FKeptSounds.find(key);
    if (it == FKeptSounds.end()) {
        const auto bytes = FOptions.FindResource(name, "WAVE");
        if (!bytes) return nullptr;
        const auto wave = ParseWaveFile(*bytes);
        if (!wave) return nullptr;
        TKeptSound kept;
        if (wave->Format.FormatTag == WAVE_FORMAT_MPEGLAYER3) {
            // Decoded as it plays: nothing of it is decoded before the first frame.
            kept.Mpeg = std::make_shared<const TMpegWave>(TMpegWave{
                {wave->Data.begin(), wave->Data.end()}, wave->CodecDelay, wave->FactSamples});
            // The decoder reads its copy: the resource's own pages need not be held too.
            ReleaseResourcePages(*bytes);
        } else {
            auto decoded = DecodeWaveSound(*wave);
            if (!decoded) return nullptr;
            kept.Pcm = std::make_shared<const TPcmSound>(std::move(*decoded));
        }
        it = FKeptSounds.emplace(key, std::move(kept)).first;
    }
    // Exactly one of the two pointers is set in a kept entry. Sharing it lets a sound start again
    // without another lookup or, for PCM, another decoding.
    return it->second.Mpeg ? LoopMpeg(it->second.Mpeg) : LoopPcm(it->second.Pcm);
}

// The order matters: with the lock released first, another saver could start while this one was
// still playing.
void TLinuxWin32::StopSound() {
    FSound.Stop();
    if (FSoundLock) FSoundLock->Release(); // another saver may play from now on
}

bool TLinuxWin32::MayPlaySound() {
    if (!FOptions.SoundLockPath) return true;
    // Made on first need and then kept, so later calls acquire and release the same lock object.
    if (!FSoundLock) FSoundLock = std::make_unique<TSoundLock>(*FOptions.SoundLockPath);
    return FSoundLock->Acquire();
}

// A null name is the request for silence and succeeds. SND_RESOURCE is compared as a whole because
// in Win32 it has two bits, one of them shared with SND_MEMORY, which a plain bit test would let
// through.
BOOL TLinuxWin32::PlaySoundA(const char* name, HMODULE, DWORD flags) {
    if (!name) {
        StopSound();
        return TRUE;
    }
    // Only the looping resource sound in the background is needed here.
    if ((flags & SND_RESOURCE) != SND_RESOURCE || !(flags & SND_LOOP) || !(flags & SND_ASYNC)) {
        StopSound();
        return FALSE;
    }
    // Checked before the sound is decoded: a saver without the lock opens no device.
    if (!MayPlaySound()) {
        StopSound();
        return FALSE;
    }
    auto sound = SoundResource(name);
    std::string error;
    // PlayLooping takes over the source. The error text is dropped: the caller learns of a failure
    // only through FALSE.
    if (!sound || !FSound.PlayLooping(std::move(sound), error)) {
        StopSound();
        return FALSE;
    }
    return TRUE;
}

// The continue notice, set up in the constructor, tells the running clock of a SIGSTOP pause, so
// that callers measuring intervals do not see the stopped time as one long frame.
DWORD TLinuxWin32::timeGetTime() {
    return FRunningClock.Read(MonotonicMilliseconds(), TakeContinueNotice());
}

void TLinuxWin32::GetLocalTime(SYSTEMTIME* time) {
    if (time) *time = LocalSystemTime();
}

BOOL TLinuxWin32::GetVersionExA(OSVERSIONINFOA* info) { return FillVersionInfo(info); }

HMODULE TLinuxWin32::LoadLibraryA(const char* name) {
    return OpenLibrary(name, FOptions.LibraryDir);
}

FARPROC TLinuxWin32::GetProcAddress(HMODULE module, const char* name) {
    return LibrarySymbol(module, name);
}

BOOL TLinuxWin32::FreeLibrary(HMODULE module) { return CloseLibrary(module); }

// The owner, the parameters and the show command are ignored; only the operation, file and
// directory are passed on.
HINSTANCE TLinuxWin32::ShellExecuteA(HWND, const char* operation, const char* file, const char*,
                                     const char* directory, int) {
    return ShellOpen(operation, file, directory);
}
