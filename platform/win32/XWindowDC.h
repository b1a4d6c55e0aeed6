#pragma once
// A device context on any X11 window, own or foreign, on a connection of its own. Drawing
// goes straight to the window (the server clips it); nothing is kept for repaints.

#include "base/WinTypes.h"
#include "gdi/Gdi.h"

#include <memory>
#include <string_view>

class TXWindowDC : public HDC__ {
public:
    // Null when there is no display, the window does not exist or its visual is not a
    // TrueColor one of at least 15 bits.
    static std::unique_ptr<TXWindowDC> Open(HWND window);
    ~TXWindowDC() override; // waits until the server has done everything drawn

    TXWindowDC(const TXWindowDC&) = delete;
    TXWindowDC& operator=(const TXWindowDC&) = delete;

    HWND Window() const;
    // Sends what was drawn and waits until the server has processed it.
    void Flush();

    COLORREF GetPixel(int x, int y) override;
    COLORREF SetPixel(int x, int y, COLORREF color) override;
    int SetBkMode(int mode) override;
    COLORREF SetTextColor(COLORREF color) override;
    BOOL TextOut(int x, int y, std::string_view text) override;
    BOOL DrawImage(int x, int y, const TBgrImage& image) override;

private:
    struct TImpl;
    explicit TXWindowDC(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> FImpl;
};
