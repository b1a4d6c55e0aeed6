/*
 * Takes frames without showing them and notes what arrived in a record that the factory hands to
 * each presenter it makes.
 */
#include "ddraw/fake/NullPresenter.h"

#include <cstring>

bool TNullPresenter::Present(const TFrameView& frame, const DDGAMMARAMP* ramp) {
    TPresentedFrames& record = *FRecord;
    // A lost output counts nothing and keeps the last frame's data.
    if (record.Lost) return false;
    ++record.Count;
    record.Width = frame.Width;
    record.Height = frame.Height;
    record.LastRamp = ramp ? std::optional<DDGAMMARAMP>(*ramp) : std::nullopt;
    if (record.KeepFrames && frame.Pixels && frame.Width > 0 && frame.Height > 0) {
        const size_t rowBytes = size_t(frame.Width) * 3;
        record.LastFrame.resize(rowBytes * size_t(frame.Height));
        // Rows are stored without padding: a width of 5 with a pitch of 16 keeps 15 bytes a row.
        for (int32_t y = 0; y < frame.Height; ++y)
            std::memcpy(record.LastFrame.data() + size_t(y) * rowBytes,
                        frame.Pixels + ptrdiff_t(y) * frame.Pitch, rowBytes);
    }
    return true;
}

std::unique_ptr<IPresenter> TNullPresenterFactory::CreatePresenter(HWND window,
                                                                   std::string& error) {
    // A refusal leaves the record untouched.
    if (RefuseWindows) {
        error = "the window cannot be shown";
        return nullptr;
    }
    FRecord->Window = window;
    ++FRecord->PresentersMade;
    return std::make_unique<TNullPresenter>(FRecord);
}
