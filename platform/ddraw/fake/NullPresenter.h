#pragma once
// A presenter that shows nothing and remembers what it was given: for tests and
// benchmarks. The factory keeps the record, so it can be read after the presenter ended.

#include "ddraw/Presenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TPresentedFrames {
    int Count = 0;   // frames presented
    HWND Window = 0; // the window of the last presenter made
    int PresentersMade = 0;
    bool KeepFrames = false; // copy each frame into LastFrame (off: presenting costs nothing)
    std::vector<uint8_t> LastFrame; // Width * Height * 3 bytes, rows packed
    int32_t Width = 0;
    int32_t Height = 0;
    std::optional<DDGAMMARAMP> LastRamp; // the ramp handed with the last frame, if any
    bool Lost = false;                   // set by a test: the output window is gone
    bool Unseen = false;                 // set by a test: nothing of the output can be seen
};

class TNullPresenter final : public IPresenter {
public:
    explicit TNullPresenter(std::shared_ptr<TPresentedFrames> record)
        : FRecord(std::move(record)) {}
    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override;
    bool IsLost() override { return FRecord->Lost; }
    bool WantsFrame() override { return !FRecord->Unseen; }

private:
    std::shared_ptr<TPresentedFrames> FRecord;
};

class TNullPresenterFactory final : public IPresenterFactory {
public:
    TNullPresenterFactory() : FRecord(std::make_shared<TPresentedFrames>()) {}

    std::string DisplayUnavailableReason() override { return UnavailableReason; }
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;

    TPresentedFrames& Frames() { return *FRecord; }

    // Set by a test: no display at all, or no presenter for any window.
    std::string UnavailableReason;
    bool RefuseWindows = false;

private:
    std::shared_ptr<TPresentedFrames> FRecord;
};
