#pragma once
// A stand-in for the operating-system calls in tests: records every call in order with its
// arguments as text, answers as the test scripts it, keeps a settable clock, counts the
// cursor, and hands out fake libraries whose entry points the test supplies.

#include "win32/Win32.h"

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TFakeCall {
    std::string Name;
    std::vector<std::string> Args; // numbers in decimal, null pointers as "<null>"
    // "Name(arg, arg, ...)"
    std::string Text() const;
};

// A window's client area in memory: what a device context on it drew.
class TFakeWindowDC : public HDC__ {
public:
    struct TTextOut {
        int X = 0;
        int Y = 0;
        std::string Text;
        COLORREF Color = 0;
        int BkMode = OPAQUE;
    };
    struct TDrawnImage {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
    };

    TFakeWindowDC(int width, int height); // starts white
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    COLORREF GetPixel(int x, int y) override;
    COLORREF SetPixel(int x, int y, COLORREF color) override;
    int SetBkMode(int mode) override;
    COLORREF SetTextColor(COLORREF color) override;
    BOOL TextOut(int x, int y, std::string_view text) override;
    BOOL DrawImage(int x, int y, const TBgrImage& image) override;

    std::vector<TTextOut> Texts;
    std::vector<TDrawnImage> Images;

private:
    int FWidth;
    int FHeight;
    std::vector<COLORREF> FPixels;
    int FBkMode = OPAQUE;
    COLORREF FTextColor = 0;
};

class TFakeWin32 : public IWin32 {
public:
    TFakeWin32();
    ~TFakeWin32() override;

    // ---- what happened ----
    std::vector<TFakeCall> Calls;
    std::vector<std::string> CallNames() const;
    // The calls named name, in order.
    std::vector<TFakeCall> CallsOf(const std::string& name) const;
    size_t CountOf(const std::string& name) const;
    // Called after each call is recorded and before it answers: lets a test act at that
    // moment (press a key, advance the clock).
    std::function<void(const TFakeCall&)> OnCall;

    int CursorCount() const { return FCursorCount; }
    bool SaverRunning() const { return FSaverRunning; }
    bool SoundPlaying() const { return FSoundPlaying; }
    int OpenLibraryCount() const;

    // ---- scripted answers ----
    int MessageBoxAnswer = IDOK;
    // IsWindowVisible answers these in turn, then VisibleDefault.
    std::deque<BOOL> VisibleAnswers;
    BOOL VisibleDefault = TRUE;
    bool GetDCFails = false;
    int WindowWidth = 1024; // size of the device contexts GetDC makes
    int WindowHeight = 768;
    BOOL PlaySoundAnswer = TRUE;
    // timeGetTime answers Milliseconds, then adds MillisecondsStep to it.
    DWORD Milliseconds = 0;
    DWORD MillisecondsStep = 0;
    SYSTEMTIME LocalTime{};
    // GetVersionExA copies this (platform NT 6.1 unless changed) when the size field is 148.
    OSVERSIONINFOA Version{};
    HINSTANCE ShellAnswer = 42;

    // A library LoadLibraryA finds (name without regard to case) with these entry points;
    // a test passes its own functions, cast to FARPROC.
    void AddLibrary(const std::string& name, std::map<std::string, FARPROC> procedures);
    // The device context GetDC made for window (kept after ReleaseDC for inspection).
    TFakeWindowDC* DCOf(HWND window) const;

    // ---- IWin32 ----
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
    struct TFakeLibrary {
        std::string Name;
        std::map<std::string, FARPROC> Procedures;
        int OpenCount = 0;
    };
    void Record(std::string name, std::vector<std::string> args);
    TFakeLibrary* FindModule(HMODULE module);

    int FCursorCount = 0;
    bool FSaverRunning = false;
    bool FSoundPlaying = false;
    std::list<TFakeLibrary> FLibraries; // stable addresses: they are the module handles
    std::map<HWND, std::unique_ptr<TFakeWindowDC>> FDCs;
};
