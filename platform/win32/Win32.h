#pragma once
// The operating-system calls the saver, the preview and the Setup dialog make, as one table
// of operations. TLinuxWin32 (SDL2, Xlib, libmpg123, posix_spawn) is the real one;
// tests hand the forms a fake that records calls and answers as told.

#include "base/WinTypes.h"
#include "gdi/Gdi.h"

#include <cstdint>

using HMODULE = void*;
using FARPROC = void (*)();
using HINSTANCE = intptr_t; // ShellExecuteA's answer: > 32 on success

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};

constexpr DWORD OSVERSIONINFOA_SIZE = 148;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr int IDOK = 1;

constexpr UINT SPI_SETSCREENSAVERRUNNING = 97;

constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_RESOURCE = 0x00040004;

constexpr int SW_SHOW = 5;

class IWin32 {
public:
    virtual ~IWin32() = default;

    // user32
    virtual int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) = 0;
    virtual int ShowCursor(BOOL show) = 0;
    virtual BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni) = 0;
    virtual BOOL IsWindowVisible(HWND window) = 0;
    virtual HDC GetDC(HWND window) = 0;
    virtual int ReleaseDC(HWND window, HDC dc) = 0;

    // winmm
    virtual BOOL PlaySoundA(const char* name, HMODULE module, DWORD flags) = 0;
    virtual DWORD timeGetTime() = 0;

    // kernel32
    virtual void GetLocalTime(SYSTEMTIME* time) = 0;
    virtual BOOL GetVersionExA(OSVERSIONINFOA* info) = 0;
    virtual HMODULE LoadLibraryA(const char* name) = 0;
    virtual FARPROC GetProcAddress(HMODULE module, const char* name) = 0;
    virtual BOOL FreeLibrary(HMODULE module) = 0;

    // shell32
    virtual HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file,
                                    const char* parameters, const char* directory,
                                    int showCommand) = 0;
};
