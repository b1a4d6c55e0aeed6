#pragma once
// Stand-ins for what the Setup dialog reaches outside itself: a display driver whose probe
// answers as told, and a desktop that records message boxes, colour choices and shell calls
// and answers in place of the user.

#include "ddraw/DDraw.h"
#include "setup/SetupPlatform.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TFakeDirectDraw final : public IDirectDraw {
public:
    DWORD Caps2 = 0; // what GetCaps reports in dwCaps2
    int References = 0;
    int GetCapsCalls = 0;
    DWORD LastCapsSize = 0; // dwSize of the record GetCaps was handed
    bool EmulationCapsAsked = false;
    int OtherCalls = 0; // anything but GetCaps, AddRef and Release

    HRESULT QueryInterface(const GUID&, void** object) override {
        ++OtherCalls;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++References); }
    ULONG Release() override { return ULONG(--References); }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return Other(); }
    HRESULT SetDisplayMode(DWORD, DWORD, DWORD) override { return Other(); }
    HRESULT CreateSurface(DDSURFACEDESC*, IDirectDrawSurface**, IUnknown*) override {
        return Other();
    }
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
        ++GetCapsCalls;
        EmulationCapsAsked = emulationCaps != nullptr;
        if (driverCaps == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        LastCapsSize = driverCaps->dwSize;
        driverCaps->dwCaps2 = Caps2;
        return DD_OK;
    }

private:
    HRESULT Other() {
        ++OtherCalls;
        return DDERR_GENERIC;
    }
};

class TFakeDisplayDriver final : public IDisplayDriver {
public:
    HRESULT CreateResult = DD_OK;
    TFakeDirectDraw DirectDraw;
    int CreateCalls = 0;
    bool CreateGotDriverGuid = false;
    bool CreateGotOuter = false;

    HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) override {
        ++CreateCalls;
        CreateGotDriverGuid = driver != nullptr;
        CreateGotOuter = outer != nullptr;
        if (CreateResult != DD_OK) {
            *directDraw = nullptr;
            return CreateResult;
        }
        DirectDraw.AddRef();
        *directDraw = &DirectDraw;
        return DD_OK;
    }
};

struct TMessageBoxCall {
    QWidget* Owner = nullptr;
    std::string Text;
    std::string Caption;
    UINT Type = 0;
};

struct TShellCall {
    HWND Owner = 0;
    std::string Operation;
    std::string File;
    std::string Parameters;
    std::string Directory;
    int ShowCommand = 0;
    friend bool operator==(const TShellCall&, const TShellCall&) = default;
};

class TFakeSetupPlatform final : public ISetupPlatform {
public:
    std::vector<TMessageBoxCall> MessageBoxes;
    // Runs while a message box is "open", to look at the dialog at that moment.
    std::function<void(const TMessageBoxCall&)> OnMessageBox;

    // The colour the user picks in the chooser; nullopt cancels it.
    std::optional<TColor> ChooserAnswer;
    std::vector<TColor> ChooserPreselected;
    std::vector<QWidget*> ChooserOwners;

    std::vector<TShellCall> ShellCalls;

    int MessageBoxA(QWidget* owner, const std::string& text, const std::string& caption,
                    UINT type) override {
        MessageBoxes.push_back({owner, text, caption, type});
        if (OnMessageBox) {
            OnMessageBox(MessageBoxes.back());
        }
        return IDOK;
    }
    bool ChooseColorA(QWidget* owner, TColor& color) override {
        ChooserOwners.push_back(owner);
        ChooserPreselected.push_back(color);
        if (!ChooserAnswer) {
            return false;
        }
        color = *ChooserAnswer;
        return true;
    }
    HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file,
                            const char* parameters, const char* directory,
                            int showCommand) override {
        ShellCalls.push_back({owner, operation, file, parameters, directory, showCommand});
        return 42;
    }
};
